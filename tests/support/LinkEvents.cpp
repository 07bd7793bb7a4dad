/*
 * Turns link events into text by installing lambdas that format their arguments and append one
 * line to the caller's vector. Line joins the arguments, Arg picks the form by type, and Visible
 * escapes bytes that would not print. Handlers are installed once, and the formatting happens each
 * time an event fires.
 */
#include "LinkEvents.h"

#include <cstdio>

namespace ravelin::test {

namespace {

std::string Arg(const std::string& s) {
  return Visible(s);
}
std::string Arg(std::uint32_t n) {
  return std::to_string(n);
}
// A PID has to come out as a number, while the char overload below shows a frame kind as its
// character.
std::string Arg(std::uint8_t n) {
  return std::to_string(n);
}
std::string Arg(char c) {
  return Visible(std::string(1, c));
}

// The Arg overloads must stand above this template: argument-dependent lookup does not search this
// namespace for strings and built-in types. The fold runs left to right, so Line("Register", "A",
// "B") gives "Register(A,B)". Commas inside a text are not escaped.
template <class... Args>
std::string Line(const char* name, const Args&... args) {
  std::string out = std::string(name) + "(";
  bool first = true;
  ((out += (first ? "" : ",") + Arg(args), first = false), ...);
  return out + ")";
}

}  // namespace

std::string Visible(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up are negative; the cast keeps them in 128-255, so
    // 0xE9 becomes \xE9 and not a sign-extended value.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\0') {
      out += "\\0";
    } else if (byte < 32 || byte >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

void RecordLinkEvents(TL2& link, std::vector<std::string>& Out, const std::set<std::string>& Only) {
  // The handlers outlive this call, so they copy this pointer; Out itself must live for as long as
  // the link can fire events.
  auto* out = &Out;
  // An empty Only selects everything. A misspelt name matches nothing and raises no error, so that
  // event is simply not recorded.
  const auto want = [&](const char* name) { return Only.empty() || Only.count(name) > 0; };
  using S = const std::string&;
  using U = std::uint32_t;
  using B = std::uint8_t;
  // Connect and disconnect notices share one shape.
  const auto notice = [&](TOnConnect& event, const char* name) {
    if (!want(name)) return;
    // Assigning replaces the handler already there, while events left out by Only keep theirs. The
    // name pointer is copied as well, which works because the callers pass string literals.
    event = [out, name](TObject*, U port, S station, S message) {
      out->push_back(Line(name, port, station, message));
    };
  };
  notice(link.OnMyConnect, "MyConnect");
  notice(link.OnHisConnect, "HisConnect");
  notice(link.OnConnect, "Connect");
  notice(link.OnRetryOut, "RetryOut");
  notice(link.OnMyDisconnect, "MyDisconnect");
  notice(link.OnHisDisconnect, "HisDisconnect");
  notice(link.OnDisconnect, "Disconnect");
  const auto ext = [&](TOnConnectExt& event, const char* name) {
    if (!want(name)) return;
    event = [out, name](TObject*, U port, S from, S to, S message) {
      out->push_back(Line(name, port, from, to, message));
    };
  };
  ext(link.OnConnectExt, "ConnectExt");
  ext(link.OnDisconnectExt, "DisconnectExt");
  // Here the PID and kind come before the callsigns; in the Data and DataUI lines the PID follows
  // them.
  if (want("Read"))
    link.OnRead = [out](TObject*, U port, B pid, char kind, S from, S to, S data) {
      out->push_back(Line("Read", port, pid, kind, from, to, data));
    };
  if (want("Register"))
    link.OnRegister = [out](TObject*, S call, S reg) {
      out->push_back(Line("Register", call, reg));
    };
  if (want("UnRegister"))
    link.OnUnRegister = [out](TObject*, S call, S reg) {
      out->push_back(Line("UnRegister", call, reg));
    };
  if (want("IFrame"))
    link.OnIFrame = [out](TObject*, U port, S from, S to, S via, S type, S pid, U nr, U ns, U len,
                          S info) {
      out->push_back(Line("IFrame", port, from, to, via, type, pid, nr, ns, len, info));
    };
  if (want("UIFrame"))
    link.OnUIFrame = [out](TObject*, U port, S from, S to, S via, S type, S pid, U len, S info) {
      out->push_back(Line("UIFrame", port, from, to, via, type, pid, len, info));
    };
  if (want("SFrame"))
    link.OnSFrame = [out](TObject*, U port, S from, S to, S via, S type, U ns) {
      out->push_back(Line("SFrame", port, from, to, via, type, ns));
    };
  if (want("Monitor"))
    link.OnMonitor = [out](TObject*, U port, S from, S to, B pid, S type) {
      out->push_back(Line("Monitor", port, from, to, pid, type));
    };
  if (want("KissBefore"))
    link.OnKissBefore = [out](TObject*, U port, S data) {
      out->push_back(Line("KissBefore", port, data));
    };
  if (want("Version"))
    link.OnVersion = [out](TObject*, U high, U low) { out->push_back(Line("Version", high, low)); };
  if (want("Port")) link.OnPort = [out](TObject*) { out->push_back("Port()"); };
  if (want("Parameter")) link.OnParameter = [out](TObject*) { out->push_back("Parameter()"); };
  // This also displaces a handler such as the counting one FacadeFixture installs on OnPortFrames;
  // leave "PortFrames" out through Only where that count is still needed.
  if (want("PortFrames"))
    link.OnPortFrames = [out](TObject*, U port, U frames) {
      out->push_back(Line("PortFrames", port, frames));
    };
  if (want("ConnectionFrames"))
    link.OnConnectionFrames = [out](TObject*, U port, S from, S to, U frames) {
      out->push_back(Line("ConnectionFrames", port, from, to, frames));
    };
  const auto data = [&](TOnData& event, const char* name) {
    if (!want(name)) return;
    event = [out, name](TObject*, U port, S from, S to, B pid, S text) {
      out->push_back(Line(name, port, from, to, pid, text));
    };
  };
  data(link.OnData, "Data");
  data(link.OnDataUI, "DataUI");
}

}  // namespace ravelin::test
