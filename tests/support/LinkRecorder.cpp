/*
 * Turns the callbacks of one link into a single time-ordered list of LinkEvent values that a test
 * can search. The constructor installs a lambda for each event, and every lambda ends in Add,
 * which appends to FEvents; the queries only read that list and hand out copies. Events with the
 * same argument shape share one factory lambda that differs only in the stored name. LinkFires
 * runs the same machinery on a short-lived link to find out whether a frame produces an event.
 */
#include "LinkRecorder.h"

namespace ravelin::test {

// The installed handlers capture this, so they go on writing to this very object; a copy of the
// recorder would receive no events of its own.
LinkRecorder::LinkRecorder(TL2& link) {
  // The connect and disconnect notices share one shape: port, station, message.
  const auto notice = [this](const char* name) {
    // Only the pointer name is captured, not the characters. That holds because the callers below
    // pass string literals, which live as long as the program; a temporary string's c_str() would
    // dangle.
    return [this, name](TObject*, std::uint32_t port, const std::string& from,
                        const std::string& message) {
      Add({.Name = name, .Port = port, .From = from, .Text = message});
    };
  };
  link.OnMyConnect = notice("OnMyConnect");
  link.OnHisConnect = notice("OnHisConnect");
  link.OnConnect = notice("OnConnect");
  link.OnRetryOut = notice("OnRetryOut");
  link.OnMyDisconnect = notice("OnMyDisconnect");
  link.OnHisDisconnect = notice("OnHisDisconnect");
  link.OnDisconnect = notice("OnDisconnect");
  const auto noticeExt = [this](const char* name) {
    return [this, name](TObject*, std::uint32_t port, const std::string& from,
                        const std::string& to, const std::string& message) {
      Add({.Name = name, .Port = port, .From = from, .To = to, .Text = message});
    };
  };
  link.OnConnectExt = noticeExt("OnConnectExt");
  link.OnDisconnectExt = noticeExt("OnDisconnectExt");
  link.OnRead = [this](TObject*, std::uint32_t port, std::uint8_t pid, char kind,
                       const std::string& from, const std::string& to, const std::string& data) {
    // The numeric pid goes into PidByte. The frame events below get their pid as text and use Pid
    // instead, so a test has to look at the slot that fits the event.
    Add({.Name = "OnRead",
         .Port = port,
         .From = from,
         .To = to,
         .PidByte = pid,
         .Kind = kind,
         .Text = data});
  };
  const auto plain = [this](const char* name) {
    return [this, name](TObject*) { Add({.Name = name}); };
  };
  link.OnAGWUp = plain("OnAGWUp");
  link.OnAGWDown = plain("OnAGWDown");
  link.OnAGWError = plain("OnAGWError");
  link.OnPort = plain("OnPort");
  link.OnParameter = plain("OnParameter");
  const auto registration = [this](const char* name) {
    return [this, name](TObject*, const std::string& call, const std::string& reply) {
      Add({.Name = name, .From = call, .Text = reply});
    };
  };
  link.OnRegister = registration("OnRegister");
  link.OnUnRegister = registration("OnUnRegister");
  link.OnIFrame = [this](TObject*, std::uint32_t port, const std::string& from,
                         const std::string& to, const std::string& via, const std::string& type,
                         const std::string& pid, std::uint32_t nr, std::uint32_t ns,
                         std::uint32_t len, const std::string& info) {
    // NR is stored in A and NS in B, so a frame with NR 3 and NS 5 is found as A == 3, B == 5.
    Add({.Name = "OnIFrame",
         .Port = port,
         .From = from,
         .To = to,
         .Via = via,
         .Type = type,
         .Pid = pid,
         .A = nr,
         .B = ns,
         .Len = len,
         .Text = info});
  };
  link.OnUIFrame = [this](TObject*, std::uint32_t port, const std::string& from,
                          const std::string& to, const std::string& via, const std::string& type,
                          const std::string& pid, std::uint32_t len, const std::string& info) {
    Add({.Name = "OnUIFrame",
         .Port = port,
         .From = from,
         .To = to,
         .Via = via,
         .Type = type,
         .Pid = pid,
         .Len = len,
         .Text = info});
  };
  link.OnSFrame = [this](TObject*, std::uint32_t port, const std::string& from,
                         const std::string& to, const std::string& via, const std::string& type,
                         std::uint32_t ns) {
    // The number goes into B, the slot OnIFrame uses for its own ns argument, and A stays 0.
    Add({.Name = "OnSFrame",
         .Port = port,
         .From = from,
         .To = to,
         .Via = via,
         .Type = type,
         .B = ns});
  };
  link.OnMonitor = [this](TObject*, std::uint32_t port, const std::string& from,
                          const std::string& to, std::uint8_t pid, const std::string& text) {
    Add({.Name = "OnMonitor", .Port = port, .From = from, .To = to, .PidByte = pid, .Text = text});
  };
  link.OnKissBefore = [this](TObject*, std::uint32_t port, const std::string& data) {
    Add({.Name = "OnKissBefore", .Port = port, .Text = data});
  };
  link.OnVersion = [this](TObject*, std::uint32_t high, std::uint32_t low) {
    Add({.Name = "OnVersion", .A = high, .B = low});
  };
  link.OnPortFrames = [this](TObject*, std::uint32_t port, std::uint32_t frames) {
    Add({.Name = "OnPortFrames", .Port = port, .A = frames});
  };
  const auto data = [this](const char* name) {
    return [this, name](TObject*, std::uint32_t port, const std::string& from,
                        const std::string& to, std::uint8_t pid, const std::string& bytes) {
      Add({.Name = name, .Port = port, .From = from, .To = to, .PidByte = pid, .Text = bytes});
    };
  };
  link.OnData = data("OnData");
  link.OnDataUI = data("OnDataUI");
}

std::vector<LinkEvent> LinkRecorder::Named(const std::string& name) const {
  std::vector<LinkEvent> out;
  for (const LinkEvent& e : FEvents)
    if (e.Name == name) out.push_back(e);
  return out;
}

bool LinkRecorder::Has(const std::string& name) const {
  return Find(name).has_value();
}

// An empty match accepts the first event with the right name, which is how Has calls it. The name
// is compared first, so match sees only events of that name and can rely on their slots.
std::optional<LinkEvent> LinkRecorder::Find(
    const std::string& name, const std::function<bool(const LinkEvent&)>& match) const {
  for (const LinkEvent& e : FEvents)
    if (e.Name == name && (!match || match(e))) return e;
  return std::nullopt;
}

std::string LinkRecorder::Names() const {
  std::string out;
  for (const LinkEvent& e : FEvents) {
    // Skipped before the separator is added, so no double spaces arise: OnRead, OnMonitor, OnRead,
    // OnUIFrame gives "OnMonitor OnUIFrame".
    if (e.Name == "OnRead") continue;
    if (!out.empty()) out += ' ';
    out += e.Name;
  }
  return out;
}

// Decode is called directly, without a connection or a loop, and the result is read as soon as it
// returns. An event fired later from a loop would therefore count as not fired. Monitoring and the
// recorder must both be set up before Decode.
bool LinkFires(char kind, const std::string& data, const std::string& event) {
  TL2 probe;
  probe.SetMonitor("IUSC");
  LinkRecorder events(probe);
  probe.Decode(1, 0, kind, "N0CALL-1", "N0CALL-2", static_cast<std::uint32_t>(data.size()), data);
  return events.Has(event);
}

}  // namespace ravelin::test
