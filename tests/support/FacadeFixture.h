// A TAGWAPI on the virtual-time loop, pointed at a scripted engine, with its trace collected.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "LoopFixture.h"
#include "ScriptedEngine.h"
#include "TempLog.h"
#include "ravelin/AGWAPI.h"
#include "ravelin/AGWL2.h"

namespace ravelin::test {

class FacadeFixture : public LoopFixture {
 protected:
  FacadeFixture() : engine(loop), api(std::make_unique<TAGWAPI>()) {
    api->Address = "127.0.0.1";
    api->Port = engine.Port();
    api->SetCallSign("N0CALL");
    api->Trace = 5;
    api->OnDebug = [this](const std::string& line) { lines.push_back(line); };
    api->SetDebug(true);
    // Port reports are counted off the link's event, so waiting for them needs no trace.
    TL2& link = *api->L2();
    link.OnPortFrames = [this, forward = link.OnPortFrames](TObject* sender, std::uint32_t port,
                                                            std::uint32_t frames) {
      ++portReports;
      if (forward) forward(sender, port, frames);
    };
  }

  // Activates against an engine that answers like Dire Wolf and waits until every port has
  // reported.
  void Activate(std::vector<std::string> ports = {"Port1 first soundcard mono"}) {
    const std::size_t count = ports.size();
    engine.AnswerLikeEngine(std::move(ports));
    api->SetActive(true);
    ASSERT_TRUE(WaitFor([&] { return api->Active() && portReports >= count; }));
  }

  // Trace lines carry the date and time first; these look at the text after them.
  std::size_t CountLogged(const std::string& text) const {
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(),
        [&](const std::string& line) { return line.find(text) != std::string::npos; }));
  }
  // Lines whose text is exactly text.
  std::size_t CountLines(const std::string& text) const {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
          return line.size() > text.size() &&
                 line.compare(line.size() - text.size(), text.size(), text) == 0 &&
                 line[line.size() - text.size() - 1] == ' ';
        }));
  }
  bool Logged(const std::string& text) const { return CountLines(text) > 0; }

  ScriptedEngine engine;
  std::unique_ptr<TAGWAPI> api;
  std::vector<std::string> lines;
  std::size_t portReports = 0;  // every port report the facade has been given
};

}  // namespace ravelin::test
