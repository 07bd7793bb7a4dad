// A component with one published property of every kind, for the tests of the property registry,
// form files and class registry. Its write methods note what they saw in a journal shared by all
// gadgets; SetRunning starts its (pretend) timer only when the gadget is not being loaded, as a
// component that owns a timer or socket must.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ravelin/framework/Controls.h"
#include "ravelin/framework/TypeInfo.h"

namespace ravelin::test {

enum TGadgetShape { gsRound, gsSquare, gsTriangle, gsStar };

}  // namespace ravelin::test

template <>
struct ravelin::EnumNames<ravelin::test::TGadgetShape> {
  static constexpr std::string_view TypeName = "TGadgetShape";
  static constexpr std::array<std::string_view, 4> Names = {"gsRound", "gsSquare", "gsTriangle",
                                                            "gsStar"};
};

namespace ravelin::test {

using TGadgetShapes = TSet<TGadgetShape>;

class TGadget : public TComponent {
 public:
  explicit TGadget(TComponent* AOwner = nullptr);
  ~TGadget() override;

  std::string ClassName() const override { return "TGadget"; }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassInfo() const override { return &StaticClassInfo(); }

  std::string Caption;
  bool Visible = true;
  std::int32_t Offset = -1;
  std::uint8_t Pid = 240;
  std::uint32_t Interval() const { return FInterval; }
  void SetInterval(std::uint32_t Value);
  bool Running() const { return FRunning; }
  void SetRunning(bool Value);
  std::int32_t Version() const { return 3; }
  TGadgetShape Shape = gsRound;
  TGadgetShapes Shapes;
  TColor Color = clBtnFace;
  TNotifyEvent OnTick;

  void Loaded() override;

  // "Name.Property" for each write method call, with " loading" while Loading(); "Name.Loaded";
  // "Name.timer" when the timer starts.
  static std::vector<std::string>& Journal();
  // Gadgets alive now.
  static int& Alive();

 private:
  void Note(const std::string& What);

  std::uint32_t FInterval = 1000;
  bool FRunning = false;
};

// Registers TGadget with the class registry; may be called again.
void RegisterGadget();

}  // namespace ravelin::test
