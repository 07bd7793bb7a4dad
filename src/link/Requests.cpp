// The link's request operations: each checks and logs its arguments and ends in one Write. None
// waits for a reply; replies come back through Decode. Each returns whether its frame went out.
#include "ravelin/AGWL2.h"
#include "ravelin/ReqLib32.h"

namespace ravelin {

namespace {
constexpr std::uint8_t kPidNoLayer3 = 0xF0;
}  // namespace

bool TL2::SendData(std::uint32_t dwPort, std::uint8_t bPid, const std::string& szTo,
                   const std::string& szData) {
  try {
    return SendDataExt(dwPort, bPid, FCallSignText, szTo, szData);
  } catch (...) {
    Log(1, "{L2} Exception on module SendData");
    return false;
  }
}

bool TL2::SendDataExt(std::uint32_t dwPort, std::uint8_t bPid, const std::string& szFrom,
                      const std::string& szTo, const std::string& szData) {
  try {
    Log(4, "{L2} SendData Received Port(", dwPort, ") Pid(", bPid, ") To(", szTo, ")");
    DumpHex(5, szData);
    return Write(dwPort, bPid, 'D', szFrom, szTo, 0, szData);
  } catch (...) {
    Log(1, "{L2} Exception on module SendData");
    return false;
  }
}

bool TL2::SendUNPROTO(TObject* Sender, std::uint32_t dwPort, std::uint8_t bPid,
                      const std::string& szFrom, const std::string& szTo, const std::string& szVia,
                      const std::string& szData) {
  try {
    Log(4, "{L2} SendUNPROTO Received Port(", dwPort, ") Pid(", bPid, ") To(", szTo, ")");
    DumpHex(5, szData);
    TL2* link = dynamic_cast<TL2*>(Sender);
    if (link == nullptr) link = this;
    // A via text without a single callsign sends the frame direct rather than an empty path.
    const std::string block = szVia.empty() ? std::string() : FormatVIA(szVia);
    if (block.empty()) return link->Write(dwPort, bPid, 'M', szFrom, szTo, 0, szData);
    return link->Write(dwPort, bPid, 'V', szFrom, szTo, 0, block + szData);
  } catch (...) {
    Log(1, "{L2} Exception on module SendUNPROTO");
    return false;
  }
}

bool TL2::SendKiss(std::uint32_t dwPort, const std::string& szData) {
  try {
    Log(4, "{L2} <SendKiss> Sending Frame Port(", dwPort, ")");
    return Write(dwPort, 0, 'K', "", "", 0, szData);
  } catch (...) {
    Log(1, "{L2} Exception on module SendKiss");
    return false;
  }
}

bool TL2::BroadCast(std::uint32_t dwPort, std::uint8_t bPid, const std::string& szTo,
                    const std::string& /*szUnused*/, const std::string& szData) {
  try {
    return Write(dwPort, bPid, 'M', FCallSignText, szTo, 0, szData);
  } catch (...) {
    Log(1, "{L2} Exception on module BroadCast");
    return false;
  }
}

bool TL2::Connect(std::uint32_t dwPort, std::uint8_t bPid, const std::string& szTo,
                  const std::string& szVia) {
  try {
    return ConnectExt(dwPort, bPid, FCallSignText, szTo, szVia);
  } catch (...) {
    Log(1, "{L2} Exception on module Connect");
    return false;
  }
}

bool TL2::ConnectExt(std::uint32_t dwPort, std::uint8_t bPid, const std::string& szFrom,
                     const std::string& szTo, const std::string& szVia) {
  try {
    std::string block;
    if (!szVia.empty()) {
      Log(4, "{L2} Connect with VIA Information");
      const std::string list = CleanViaList(szVia);
      if (!list.empty()) block = FormatVIA(list);
      Log(4, "{L2} VIA->[", list, "]");
      DumpHex(5, block);
    }
    // The engine's c request carries one PID and no path.
    if (bPid != 0 && bPid != kPidNoLayer3)
      return Write(dwPort, bPid, 'c', szFrom, szTo, 0, std::string(1, static_cast<char>(bPid)));
    if (!block.empty()) return Write(dwPort, 0, 'v', szFrom, szTo, 0, block);
    return Write(dwPort, 0, 'C', szFrom, szTo, 0, "");
  } catch (...) {
    Log(1, "{L2} Exception on module ConnectExt");
    return false;
  }
}

bool TL2::Disconnect(std::uint32_t dwPort, const std::string& szTo) {
  try {
    return DisconnectExt(dwPort, FCallSignText, szTo);
  } catch (...) {
    Log(1, "{L2} Exception on module Disconnect");
    return false;
  }
}

bool TL2::DisconnectExt(std::uint32_t dwPort, const std::string& szFrom, const std::string& szTo) {
  try {
    return Write(dwPort, 0, 'd', szFrom, szTo, 0, "");
  } catch (...) {
    Log(1, "{L2} Exception on module Disconnect Ext");
    return false;
  }
}

bool TL2::AGWRegister(const std::string& szCall) {
  try {
    if (szCall.empty()) return false;
    if (!Write(0, 0, 'X', szCall, "", 0, "")) return false;
    FRegisterAsked = UpCaseStr(szCall);  // replies carry it upper-cased
    return true;
  } catch (...) {
    Log(1, "{L2} Exception on module AGWRegister");
    return false;
  }
}

bool TL2::AGWUnRegister(const std::string& szCall) {
  try {
    if (szCall.empty()) return false;
    if (!Write(0, 0, 'x', szCall, "", 0, "")) return false;
    if (FRegisterAsked == UpCaseStr(szCall)) FRegisterAsked.clear();
    return true;
  } catch (...) {
    Log(1, "{L2} Exception on module AGWUnRegister");
    return false;
  }
}

bool TL2::AskConnectionFrames(std::uint32_t dwPort, const std::string& szFrom,
                              const std::string& szTo) {
  try {
    Log(4, "{L2} <AskConnectionFrames> Port(", dwPort, ") From(", szFrom, ") To(", szTo, ")");
    return Write(dwPort, 0, 'Y', szFrom, szTo, 0, "");
  } catch (...) {
    Log(1, "{L2} Exception on module AskConnectionFrames");
    return false;
  }
}

bool TL2::AskPortFrames(std::uint32_t dwPort) {
  try {
    Log(4, "{L2} <AskPortFrames> Port(", dwPort, ")");
    return Write(dwPort, 0, 'y', "", "", 0, "");
  } catch (...) {
    Log(1, "{L2} Exception on module AskPortFrames");
    return false;
  }
}

void TL2::SetRegister(bool Value) {
  try {
    Log(1, "{L2} Set Register ", Value, " CallSign(", FCallSignText, ")");
    if (Value == FRegister) {
      Log(1, "{L2} Set Register ignored for CallSign(", FCallSignText, ")");
      return;
    }
    // Register follows the engine's reply to X. Unregistering cannot be refused, and some
    // engines (Dire Wolf) never answer x: waiting for that reply would leave Register true for
    // good and every later SetRegister(true) ignored. A written x ends the registration; a reply
    // that does come still has the last word.
    if (!FActive) return;
    if (Value)
      AGWRegister(FCallSignText);
    else if (AGWUnRegister(FCallSignText))
      FRegister = false;
  } catch (...) {
    Log(1, "{L2} Exception on module SetRegister");
  }
}

void TL2::SetMonitor(const std::string& Value) {
  try {
    Log(1, "{L2} Set Monitor <", Value, "> CallSign(", FCallSignText, ")");
    if (Value.empty()) return;
    const std::string mask = UpCaseStr(Value);
    if (mask.find_first_not_of("MIUSCN") != std::string::npos) return;
    // Only a switch between off ("N") and on is taken: the engine's request merely toggles.
    const bool wasOff = FMonitor == "N";
    const bool nowOff = mask == "N";
    if (wasOff == nowOff) return;
    FMonitor = mask;
    if (FActive) Write(0, 0, 'm', "", "", 0, "");
  } catch (...) {
    Log(1, "{L2} Exception on module SetMonitor");
  }
}

}  // namespace ravelin
