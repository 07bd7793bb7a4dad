/*
 * Implements a test component whose setters, Loaded and pretend timer append lines to one journal.
 * The journal and the count of living gadgets are function-local statics shared by all instances,
 * so entries stay until a test clears them.
 */
#include "Gadget.h"

#include "ravelin/framework/ClassRegistry.h"

namespace ravelin::test {

TGadget::TGadget(TComponent* AOwner) : TComponent(AOwner) {
  ++Alive();
}

TGadget::~TGadget() {
  --Alive();
}

const TClassInfo& TGadget::StaticClassInfo() {
  static const TClassInfo info =
      ClassInfoBuilder<TGadget>("TGadget")
          .Field("Caption", &TGadget::Caption)
          .Field("Visible", &TGadget::Visible)
          .Field("Offset", &TGadget::Offset)
          .Field("Pid", &TGadget::Pid)
          .Property("Interval", &TGadget::Interval, &TGadget::SetInterval)
          .Property("Running", &TGadget::Running, &TGadget::SetRunning)
          .ReadOnly("Version", &TGadget::Version)
          .Field("Shape", &TGadget::Shape)
          .Field("Shapes", &TGadget::Shapes)
          .Field("Color", &TGadget::Color)
          .Event("OnTick", &TGadget::OnTick, "TNotifyEvent")
          .Build();
  return info;
}

void TGadget::SetInterval(std::uint32_t Value) {
  Note("Interval");
  FInterval = Value;
}

void TGadget::SetRunning(bool Value) {
  Note("Running");
  FRunning = Value;
  // While loading, only the value is kept and Loaded starts the timer. For a gadget named G loaded
  // with Running true, the journal gets "G.Running loading", "G.Loaded", "G.timer".
  if (FRunning && !Loading()) Journal().push_back(Name() + ".timer");
}

void TGadget::Loaded() {
  Journal().push_back(Name() + ".Loaded");
  if (FRunning) Journal().push_back(Name() + ".timer");
}

std::vector<std::string>& TGadget::Journal() {
  static std::vector<std::string> journal;
  return journal;
}

int& TGadget::Alive() {
  static int alive = 0;
  return alive;
}

void TGadget::Note(const std::string& What) {
  // Name() is read at the time of the call, so a setter that runs before the name is set leaves an
  // entry starting with a dot.
  Journal().push_back(Name() + "." + What + (Loading() ? " loading" : ""));
}

void RegisterGadget() {
  RegisterClass<TGadget>();
}

}  // namespace ravelin::test
