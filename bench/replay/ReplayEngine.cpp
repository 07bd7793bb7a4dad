// A loopback engine that serves one file to whatever client connects: it writes the file's bytes
// as fast as the client takes them, ignores what the client writes, and waits for the client to
// close. The client closes once it has seen the stream's last frame, so the time from the first
// byte to that close is the time the client took to read everything.
//   ravelin_replay_engine FILE [PORT]
// Prints "port N" once listening (PORT 0, the default, takes a free one), then one JSON line.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

int Fail(const char* what) {
  std::perror(what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: ravelin_replay_engine FILE [PORT]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) return Fail("read");

  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  if (listener < 0) return Fail("socket");
  const int on = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only
  addr.sin_port = htons(static_cast<std::uint16_t>(argc == 3 ? std::atoi(argv[2]) : 0));
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) return Fail("bind");
  if (listen(listener, 1) < 0) return Fail("listen");
  socklen_t len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  std::cout << "port " << ntohs(addr.sin_port) << std::endl;

  const int client = accept(listener, nullptr, nullptr);
  if (client < 0) return Fail("accept");
  close(listener);
  setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

  const auto start = std::chrono::steady_clock::now();
  for (std::size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return Fail("send");
    sent += static_cast<std::size_t>(n);
  }
  const auto written = std::chrono::steady_clock::now();
  char sink[4096];
  std::size_t received = 0;
  for (ssize_t n; (n = recv(client, sink, sizeof sink, 0)) > 0;)
    received += static_cast<std::size_t>(n);
  const auto closed = std::chrono::steady_clock::now();
  close(client);

  const double seconds = std::chrono::duration<double>(closed - start).count();
  std::printf(
      "{\"file\": \"%s\", \"bytes\": %zu, \"written_s\": %.6f, \"read_all_s\": %.6f, "
      "\"mb_per_s\": %.2f, \"client_bytes\": %zu}\n",
      argv[1], bytes.size(), std::chrono::duration<double>(written - start).count(), seconds,
      seconds > 0 ? bytes.size() / seconds / 1e6 : 0.0, received);
  return 0;
}
