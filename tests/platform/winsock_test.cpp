// The sockets gate: its loaded state, the calls it hands out, and the texts
// of the numbers it reports failures by.
#include "platform/winsock.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <optional>

#include "platform/winsock_errors.h"

using namespace platform;

namespace {

TEST(Winsock, GateRules) {
  TagWinsock w;
  EXPECT_FALSE(w.IsLoaded());
  try {
    w.GetProc("send");
    ADD_FAILURE();
  } catch (const EWinsockDLLError& e) {
    EXPECT_EQ(std::string(e.what()), "Winsock is not loaded");
  }
  EXPECT_EQ(w.inet_addr("127.0.0.1"), htonl(INADDR_LOOPBACK));  // no loaded check
  w.Load();
  EXPECT_TRUE(w.IsLoaded());
  EXPECT_NE(w.GetProc("recv"), nullptr);
  try {
    w.GetProc("WSAAsyncFrobnicate");
    ADD_FAILURE();
  } catch (const EWinsockDLLError& e) {
    EXPECT_EQ(std::string(e.what()), "Function WSAAsyncFrobnicate not found");
  }
  w.Unload();
  EXPECT_FALSE(w.IsLoaded());
}

TEST(Winsock, StartupServesVersionOneAndNewerOnly) {
  TagWinsock w;
  w.Load();
  EXPECT_EQ(w.WSAStartup(0x0101), 0);
  EXPECT_EQ(w.WSAStartup(0x0202), 0);
  EXPECT_EQ(w.WSAStartup(0x0100), kWsaVerNotSupported);
}

// Other libraries fall back to their own tables and to "Error #n", so the
// gate must claim only its own numbers.
TEST(WinsockTexts, OnlyTheGatesAndTheSocketNumbersHaveTexts) {
  const struct {
    int number;
    std::optional<std::string> text;
  } cases[] = {
      {kWsaConnRefused, "[10061] Connection refused"},
      {kWsaNoError, "[0] No Error"},
      {kWsaNoData, "[11004] Valid name, no data record of requested type"},
      {kErrWinsockNotFound, "Winsock not found"},
      {10001, std::nullopt},
      {57000, std::nullopt},
      {0, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(WinsockText(c.number), c.text) << c.number;
}

}  // namespace
