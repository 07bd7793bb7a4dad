// Connects to an AGW packet engine and sends one unproto frame from N0CALL to CQ on radio port 1.
//
//   ravelin_send_unproto [PORT [HOST]]        defaults: 8000 127.0.0.1
#include <chrono>
#include <cstdio>
#include <string>

#include "ravelin/AGWAPI.h"
#include "ravelin/framework/EventLoop.h"

int main(int argc, char** argv) {
  ravelin::EventLoop loop;
  ravelin::TAGWAPI station;
  station.Port = argc > 1 ? std::stoi(argv[1]) : 8000;
  if (argc > 2) station.Address = argv[2];
  station.SetCallSign("N0CALL");
  // OnReady(true) comes with every answer to a version request: the first says the engine is up,
  // the second answers the one written after the frame, so the engine has read the frame.
  int answers = 0;
  bool failed = false, refused = false;
  station.OnError = [&] { failed = true; };
  station.OnReady = [&](bool ready) {
    if (!ready || ++answers > 1) return;
    // False when the link cannot take the frame now: an engine that stops reading fills it up.
    refused = !station.SendUnproto(1, 240, "N0CALL", "CQ", "", "Hello from Ravelin\r") ||
              !station.AGWWrite(0, 0, "R", "", "", "");
  };
  station.SetActive(true);
  const bool answered =
      loop.RunUntil([&] { return answers >= 2 || failed || refused; }, std::chrono::seconds(10));
  station.SetActive(false);
  const bool sent = answered && !failed && !refused;
  std::printf(sent      ? "sent\n"
              : refused ? "the engine did not take the frame\n"
                        : "the engine did not answer\n");
  return sent ? 0 : 1;
}
