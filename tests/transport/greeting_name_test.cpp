// Which names a strict server takes in HELO, and how a local address is
// written as a literal.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "transport/greeting_name.h"

using transport::AddressLiteral;
using transport::IsFullyQualifiedName;

TEST(GreetingName, OnlyNamesThatNameTheHostToTheWorldCountAsQualified) {
  struct Case {
    const char* name;
    bool qualified;
  };
  for (const Case& c : {
           Case{"mail.example.org", true},
           Case{"mail.example.org.", true},  // the root's dot
           Case{"MX-1.Example.ORG", true},
           Case{"a.b", true},
           Case{"vm", false},  // what gethostname gives on many machines
           Case{"", false},
           Case{".", false},
           Case{"localhost", false},
           Case{"localhost.localdomain", false},
           Case{"vm.localdomain", false},
           Case{"vm.localhost", false},
           Case{"192.0.2.10", false},  // an address, not a name
           Case{"mail..example.org", false},
           Case{".example.org", false},
           Case{"-mail.example.org", false},
           Case{"mail-.example.org", false},
           Case{"mail_1.example.org", false},  // reject_invalid_helo_hostname refuses it
           Case{"mail example.org", false},
           Case{"mail.example.org..", false},
       }) {
    EXPECT_EQ(IsFullyQualifiedName(c.name), c.qualified) << c.name;
  }
  EXPECT_FALSE(IsFullyQualifiedName(std::string(64, 'a') + ".example.org"));  // a label over 63
  EXPECT_TRUE(IsFullyQualifiedName(std::string(63, 'a') + ".example.org"));
  std::string long_name;
  while (long_name.size() < 251) long_name += "abcdefghi.";
  long_name += "org";
  EXPECT_FALSE(IsFullyQualifiedName(long_name));  // over 253 in all
}

TEST(GreetingName, AddressLiteralsOfEachFamily) {
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  inet_pton(AF_INET, "192.0.2.10", &v4.sin_addr);
  EXPECT_EQ(AddressLiteral(reinterpret_cast<sockaddr*>(&v4), sizeof v4), "[192.0.2.10]");

  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  inet_pton(AF_INET6, "2001:db8::1", &v6.sin6_addr);
  EXPECT_EQ(AddressLiteral(reinterpret_cast<sockaddr*>(&v6), sizeof v6), "[IPv6:2001:db8::1]");

  // A dual-stack socket reports an IPv4 peer as a mapped address.
  inet_pton(AF_INET6, "::ffff:198.51.100.7", &v6.sin6_addr);
  EXPECT_EQ(AddressLiteral(reinterpret_cast<sockaddr*>(&v6), sizeof v6), "[198.51.100.7]");

  sockaddr other{};
  other.sa_family = AF_UNIX;
  EXPECT_EQ(AddressLiteral(&other, sizeof other), "");
  // A length too short for the family is no address.
  EXPECT_EQ(AddressLiteral(reinterpret_cast<sockaddr*>(&v4), 4), "");
}
