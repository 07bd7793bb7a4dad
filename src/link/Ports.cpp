// What the engine reports about its radio ports: the port list (G), parameters (g), heard lists
// (H) and frames outstanding (y), kept in a table of 16 records and listed as text.
//
//   G  "count;name 1;name 2;...;"   each name ends at its first NUL
//   g  baud, traffic, txdelay, txtail, persist, slottime, maxframe, channels, bytes (24-bit LE)
//   H  one heard line up to its first NUL, From holding the station
#include <algorithm>
#include <string>

#include "ravelin/AGWL2.h"
#include "ravelin/ReqLib32.h"

namespace ravelin {

namespace {

constexpr std::uint32_t kRefreshMs = 60000;

std::string Pad(std::int64_t value, std::int32_t width) {
  return XPadStr(std::to_string(value), width, '0');
}

// The port count of a G reply; false when it is not a decimal number. Counts beyond the table
// saturate rather than overflow.
bool PortCount(const std::string& text, std::size_t& count) {
  if (!IsNumeric(text)) return false;
  count = 0;
  for (char c : text) {
    count = std::min<std::size_t>(count * 10 + static_cast<std::size_t>(c - '0'), 1000);
  }
  return true;
}

}  // namespace

bool TL2::Listed(std::uint32_t dwPort) const {
  return dwPort >= 1 && dwPort <= MAX_PORTS && static_cast<std::int64_t>(dwPort) <= PortMax;
}

PCB* TL2::Record(std::uint32_t dwPort) {
  return dwPort >= 1 && dwPort <= MAX_PORTS ? &FPorts[dwPort - 1] : nullptr;
}

void TL2::ParsePort(const std::string& szData) {
  try {
    std::string rest = szData;
    std::size_t count = 0;
    if (!PortCount(PopBang(rest, ';'), count)) return;
    // The table has 16 records; an engine announcing more gets its first 16 served.
    if (count > MAX_PORTS) {
      Log(1, "{L2} <ParsePort> Port count ", count, " above ", MAX_PORTS, ", only ", MAX_PORTS,
          " kept");
      count = MAX_PORTS;
    }
    PortMax = static_cast<std::int32_t>(count);
    const auto alive = FLifetime.Watch();
    for (std::uint32_t port = 1; port <= count; ++port) {
      PCB& record = FPorts[port - 1];
      record.PortName = GetStrZ(PopBang(rest, ';'));
      Log(5, "{L2} <ParsePort> Port(", port, ") ", record.PortName);
      if (UpCaseStr(record.PortName).find("LOOPBACK") != std::string::npos) {
        FLoopBack = true;
        FLoopBackPort = static_cast<std::int32_t>(port);
        Log(5, "{L2} <ParsePort> Port ", port, " detected as a LoopBack");
      }
      record.PortOn = 1;
      record.HeardList.fill(std::string());
      Write(port, 0, 'H', "", "", 0, "");
      Write(port, 0, 'g', "", "", 0, "");
      Write(port, 0, 'y', "", "", 0, "");
      if (!*alive) return;
    }
    if (Heard) {
      if (!FPortsTimer) {
        FPortsTimer = std::make_unique<TTimer>();
        FPortsTimer->OnTimer = [this](TObject* sender) { OnPortsTick(sender); };
      }
      FPortsTimer->SetEnabled(false);
      FPortsTimer->SetInterval(kRefreshMs);
      FPortsTimer->SetEnabled(true);
    }
  } catch (...) {
    Log(1, "{L2} Exception on module ParsePort");
  }
}

void TL2::OnPortsTick(TObject* /*Sender*/) {
  try {
    if (FPortsTimer) FPortsTimer->SetEnabled(false);
    Write(0, 0, 'G', "", "", 0, "");
  } catch (...) {
    Log(1, "{L2} Exception on module OnPortsTick");
  }
}

void TL2::ParseParam(std::uint32_t dwPort, const std::string& szData) {
  try {
    PCB* record = Record(dwPort);
    if (record == nullptr) return;
    // A short reply updates only the fields it carries.
    std::uint8_t* const fields[] = {&record->OnAirBaud, &record->TrafficLevel, &record->TxDelay,
                                    &record->TxTail,    &record->Persist,      &record->SlotTime,
                                    &record->MaxFrame,  &record->AX25Channel};
    const std::size_t have = std::min(szData.size(), std::size(fields));
    for (std::size_t i = 0; i < have; ++i) *fields[i] = static_cast<std::uint8_t>(szData[i]);
    if (szData.size() > 8) {
      std::int32_t bytes = 0;
      for (std::size_t i = 0; i < 3 && 8 + i < szData.size(); ++i)
        bytes |= static_cast<std::int32_t>(static_cast<std::uint8_t>(szData[8 + i])) << (8 * i);
      record->HowManyBytes = bytes;
    }
  } catch (...) {
    Log(1, "{L2} Exception on module ParseParam");
  }
}

void TL2::ParseHeard(std::uint32_t dwPort, const std::string& szData) {
  try {
    PCB* record = Record(dwPort);
    if (record == nullptr) return;
    auto& slots = record->HeardList;
    const auto slot =
        std::find_if(slots.begin(), slots.end(), [](const std::string& s) { return s.empty(); });
    if (slot != slots.end()) *slot = GetStrZ(szData);
  } catch (...) {
    Log(1, "{L2} Exception on module ParseHeard");
  }
}

bool TL2::HaveHeard(std::uint32_t dwPort, const std::string& szCall) {
  try {
    if (!Listed(dwPort)) return false;
    for (const std::string& line : FPorts[dwPort - 1].HeardList) {
      std::string rest = line;
      const std::string word = Parse(rest);
      Log(4, "{L2} Comparing Call(", szCall, ") Heard(", word, ")");
      // An empty slot holds no station, so an empty callsign is never heard.
      if (!word.empty() && word == szCall) return true;
    }
  } catch (...) {
    Log(1, "{L2} Exception on module HaveHeard");
  }
  return false;
}

std::string TL2::GetPort(std::uint32_t dwPort) {
  try {
    if (Listed(dwPort)) return FPorts[dwPort - 1].PortName;
  } catch (...) {
    Log(1, "{L2} Exception on module GetPort");
  }
  return {};
}

std::string TL2::ListPort() {
  try {
    std::string text;
    for (std::uint32_t port = 1; Listed(port); ++port) {
      const PCB& record = FPorts[port - 1];
      if (record.PortOn == 1) text += "P(" + Pad(port, 3) + ") " + record.PortName + "\r";
    }
    return text;
  } catch (...) {
    Log(1, "{L2} Exception on module ListPort");
    return {};
  }
}

std::string TL2::ListHeard(std::uint32_t dwPort) {
  try {
    if (!Listed(dwPort)) {
      Log(4, "{L2} ListHeard for port (", dwPort, ") skipped MaxPort(", PortMax, ")");
      return "\r";
    }
    const PCB& record = FPorts[dwPort - 1];
    std::string text = "Stations Heard on Port (" + Pad(dwPort, 3) + ") " + record.PortName + "\r";
    if (record.PortOn == 1) {
      for (const std::string& line : record.HeardList)
        if (!line.empty()) text += line + "\r";
    }
    return text;
  } catch (...) {
    Log(1, "{L2} Exception on module ListHeard");
    return {};
  }
}

std::string TL2::ListParm(std::uint32_t dwPort) {
  try {
    if (!Listed(dwPort)) {
      Log(4, "{L2} ListParm for port (", dwPort, ") skipped MaxPort(", PortMax, ")");
      return "\r";
    }
    const PCB& r = FPorts[dwPort - 1];
    const std::pair<const char*, std::int64_t> lines[] = {
        {"OnAirBaud    (", r.OnAirBaud},    {"Traffic Level(", r.TrafficLevel},
        {"TxDelay      (", r.TxDelay},      {"TxTail       (", r.TxTail},
        {"Persist      (", r.Persist},      {"SlotTime     (", r.SlotTime},
        {"MaxFrame     (", r.MaxFrame},     {"AX25Channel  (", r.AX25Channel},
        {"HowManyBytes (", r.HowManyBytes},
    };
    std::string text = "Parameters for Port (" + Pad(dwPort, 3) + ") " + r.PortName + "\r";
    for (const auto& [label, value] : lines) text += label + Pad(value, 6) + ")\r";
    return text;
  } catch (...) {
    Log(1, "{L2} Exception on module ListParm");
    return {};
  }
}

}  // namespace ravelin
