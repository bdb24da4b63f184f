// Which addresses the host hands to the system.
#include <gtest/gtest.h>

#include "links/link_policy.hpp"

namespace korval::links {
namespace {

// Accepted: http and https with a host, mailto with an address, and tel with digits after at most
// one leading plus, even a single digit.
TEST(LinkPolicy, OpensWebMailAndTelephoneAddresses) {
  for (const char* address : {"https://example.com", "http://example.com/page?x=1", "mailto:contact@shop.ci",
                              "tel:0102030405", "tel:+2250700000000", "tel:+33123456789", "tel:7"}) {
    EXPECT_TRUE(may_open_externally(address)) << address;
  }
}

// Refused: a scheme with nothing after it, a double plus, a host starting with a dot, other
// schemes, the empty string and a leading space.
TEST(LinkPolicy, RefusesEverythingElse) {
  for (const char* address : {"mailto:", "tel:", "tel:+", "tel:++225", "https://", "https://.x",
                              "ftp://example.com/file", "javascript:alert(1)", "file:///etc/passwd",
                              "korval://app/index.html", "data:text/html,hi", "", " https://example.com"}) {
    EXPECT_FALSE(may_open_externally(address)) << address;
  }
}

}  // namespace
}  // namespace korval::links
