// The header lines that tell mail clients and filters a newsletter is list
// mail: which list it comes from (List-Id, RFC 2919), how to leave it
// (List-Unsubscribe, RFC 2369, as a mailto: URL of RFC 6068 whose subject is
// exactly the request sifter handles), and that it is bulk mail, to which no
// vacation notice should answer (Precedence: bulk).
#pragma once

#include <string>
#include <vector>

namespace newsletter {

// "label.domain": the list name made a dot-atom label (ASCII letters and
// digits, lower-cased, every other run of characters one "-"; a name with
// neither gives "list-" and the hex of its bytes), and the domain of the
// list's return address, lower-cased. Empty when that address has no domain
// name (none, or an address literal).
std::string ListIdentifier(const std::string& list_name, const std::string& return_address);

// "mailto:ADDRESS?subject=KEYWORD" with every byte a URL may not carry there
// percent-encoded. Empty unless the watched address is one mailbox and the
// keyword is set.
std::string UnsubscribeMailto(const std::string& watched_address, const std::string& keyword);

// The header lines of every newsletter of the list (folded lines contain
// CR LF and a blank): List-Id when ListIdentifier has one, with the list name
// as its phrase; List-Unsubscribe when UnsubscribeMailto has one;
// "Precedence: bulk" always.
std::vector<std::string> ListHeaderLines(const std::string& list_name, const std::string& return_address,
                                         const std::string& watched_address, const std::string& keyword);

}  // namespace newsletter
