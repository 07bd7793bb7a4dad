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
  int answers = 0;
  bool failed = false;
  station.OnError = [&] { failed = true; };
  station.OnReady = [&](bool ready) {
    if (!ready || ++answers > 1) return;
    station.SendUnproto(1, 240, "N0CALL", "CQ", "", "Hello from Ravelin\r");
    // The engine answers in order: once this version request is answered, it has the frame.
    station.AGWWrite(0, 0, "R", "", "", "");
  };
  station.SetActive(true);
  const bool sent = loop.RunUntil([&] { return answers >= 2 || failed; }, std::chrono::seconds(10));
  station.SetActive(false);
  std::printf(sent && !failed ? "sent\n" : "the engine did not answer\n");
  return sent && !failed ? 0 : 1;
}
