/*
 * Tests how bounce messages are recognised and read into a list of failed recipients. Header
 * checks go through HeadersOf into LooksLikeDeliveryReport. Whole messages go through Decode into
 * ReadDeliveryReport. The field parser ParseDeliveryStatus and the recipient filter
 * FailedRecipientsOf are also tested alone on hand-written groups. Further cases cover oversized
 * input, deep forwarding, plain-text bounces with no report part, and a check that the parsed
 * groups match those a Python reader finds in the same fixtures.
 */
#include "mail/delivery_status.h"

#include <gtest/gtest.h>

#include "mail/message.h"
#include "platform/streams.h"
#include "support/test_support.h"
#include "support/python_email.h"

using namespace mail;

namespace {

// Joins the PW_FIXTURES directory and the name with a single "/", so names are given relative to
// that directory.
std::string Fixture(const std::string& name) { return testsupport::ReadFile(std::string(PW_FIXTURES) + "/" + name); }

// Feeds the text through an in-memory stream, because DecodeFromStream is the message's way in
// here.
void Decode(const std::string& text, TmsMessage& m) {
  platform::TMemoryStream in;
  in.WriteString(text);
  m.DecodeFromStream(in);
}

// The whole message text is loaded, then CutHeaderBlock runs on it. So LooksLikeDeliveryReport is
// called with whatever that cut leaves, not the raw text.
TmsHeaders HeadersOf(const std::string& text) {
  TmsHeaders headers;
  headers.SetText(text);
  CutHeaderBlock(headers);
  return headers;
}

// Puts '\r' before every '\n', so "a\nb" becomes "a\r\nb". Text that already has "\r\n" would come
// out as "\r\r\n", so callers pass bare-LF text only.
std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Pairs a fixture with the header verdict expected for it and with the exact list, in order, that
// ReadDeliveryReport must return.
struct ReportCase {
  const char* fixture;
  bool looks_like_report;
  std::vector<FailedRecipient> expected;
};

// Each expected entry gives mailbox, status code, class character, action and diagnostic in
// FailedRecipient's field order. The qmail case shows that a class can be set while the status is
// empty.
const ReportCase kReports[] = {
    // Original-Recipient wins over a rewritten Final-Recipient; comments,
    // folding and the "rfc822;" type come off; a relayed one is no failure.
    {"dsn_standard_user_unknown.eml",
     true,
     {{"gone@example.org", "5.1.1", '5', "failed",
       "550 5.1.1 <gone@example.org>: Recipient address rejected: User unknown"}}},
    {"dsn_forwarded_inside_message.eml",
     true,
     {{"moved@example.org", "5.2.1", '5', "failed",
       "550-5.2.1 The email account that you tried to reach is disabled."}}},
    {"dsn_delayed_temporary_failure.eml",
     true,
     {{"slow@example.org", "4.4.1", '4', "delayed",
       "connect to mx.example.org[192.0.2.9]:25: Connection timed out"}}},
    // The report alone, without a text part before it.
    {"dsn_status_part_first.eml", true, {{"first@example.org", "5.1.10", '5', "failed", ""}}},
    // A relay that adds a footer puts the whole report inside a multipart.
    {"dsn_report_wrapped_in_mixed.eml",
     true,
     {{"wrapped@example.org", "5.1.1", '5', "failed", "550 5.1.1 user unknown \xE2\x80\x93 mailbox removed"}}},
    // No group names a usable mailbox: nothing is guessed from the rest.
    {"dsn_malformed_report.eml", true, {}},
    {"bounce_exim_x_failed_recipients.eml",
     true,
     {{"nobody@example.net", "5.1.1", '5', "failed",
       "nobody@example.net SMTP error from remote mail server after RCPT TO:<nobody@example.net>: 550 5.1.1 No "
       "such user here"}}},
    {"bounce_qmail_failure_notice.eml",
     true,
     {{"left@example.net", "", '5', "failed",
       "<left@example.net>: 192.0.2.33 does not like recipient. Remote host said: 550 Requested action not taken: "
       "mailbox unavailable Giving up on 192.0.2.33."}}},
    // A person's automatic reply reads like a bounce in places; it is none.
    {"autoreply_out_of_office.eml", false, {}},
};

class DeliveryReports : public ::testing::TestWithParam<ReportCase> {};

// Both checks run on the same fixture text. The header check sees the file's own line ends,
// unconverted.
TEST_P(DeliveryReports, RecognisedByHeadersAndRead) {
  const ReportCase& c = GetParam();
  const std::string text = Fixture(c.fixture);
  EXPECT_EQ(LooksLikeDeliveryReport(HeadersOf(text)), c.looks_like_report);
  TmsMessage m;
  Decode(text, m);
  EXPECT_EQ(ReadDeliveryReport(m), c.expected);
}

// Test names keep the part before the first '.' and turn '-' into '_', since gtest only accepts
// letters, digits and '_' there. For example, "dsn_status_part_first.eml" becomes
// "dsn_status_part_first". Fixture names must stay unique up to their first dot.
INSTANTIATE_TEST_SUITE_P(Fixtures, DeliveryReports, ::testing::ValuesIn(kReports), [](const auto& info) {
  std::string name = info.param.fixture;
  name = name.substr(0, name.find('.'));
  for (char& ch : name)
    if (ch == '-') ch = '_';
  return name;
});

// `what` describes the case and is printed when its expectation fails.
struct HeaderCase {
  const char* what;
  const char* headers;
  bool report;
};

// The positive cases take one of three forms: a multipart/report whose report type is
// delivery-status or global-delivery-status (in any case, quoted or folded); an
// X-Failed-Recipients header; or a bounce subject paired with a daemon or postmaster sender or an
// empty Return-Path. The negative cases show that neither the subject nor the sender is enough
// alone.
const HeaderCase kHeaderCases[] = {
    {"standard report", "Content-Type: multipart/report; report-type=delivery-status; boundary=x\n", true},
    {"report type in quotes and capitals", "Content-Type: Multipart/Report; REPORT-TYPE=\"Delivery-Status\"\n", true},
    {"report type folded onto its own line", "Content-Type: multipart/report;\n\treport-type=delivery-status\n",
     true},
    {"international report", "Content-Type: multipart/report; report-type=global-delivery-status\n", true},
    {"read receipt is no bounce", "Content-Type: multipart/report; report-type=disposition-notification\n", false},
    {"failed recipients header", "X-Failed-Recipients: a@example.org\nSubject: whatever\n", true},
    {"postfix subject from mailer-daemon",
     "From: MAILER-DAEMON@mail.example.com (Mail Delivery System)\nSubject: Undelivered Mail Returned to Sender\n",
     true},
    {"gmail subject", "From: Mail Delivery Subsystem <mailer-daemon@googlemail.com>\n"
                      "Subject: Delivery Status Notification (Failure)\n",
     true},
    {"exchange subject from postmaster", "From: postmaster@outlook.example\nSubject: Undeliverable: News\n", true},
    {"empty return path and bounce subject", "Return-Path: <>\nFrom: robot@example.org\nSubject: failure notice\n",
     true},
    {"bounce subject from a person", "From: jane@example.org\nSubject: Fwd: Mail delivery failed\n", false},
    {"mailer-daemon without a bounce subject", "From: MAILER-DAEMON@example.org\nSubject: Hello\n", false},
    {"subscribe request", "From: jane@example.org\nSubject: subscribe news\n", false},
    {"no headers", "", false},
};

class ReportHeaders : public ::testing::TestWithParam<HeaderCase> {};

// The headers are converted to CRLF first, as they would arrive in mail. The empty case stays
// empty.
TEST_P(ReportHeaders, LooksLikeDeliveryReport) {
  EXPECT_EQ(LooksLikeDeliveryReport(HeadersOf(Crlf(GetParam().headers))), GetParam().report) << GetParam().what;
}

// With no name generator, gtest numbers these instances by their place in the array.
INSTANTIATE_TEST_SUITE_P(Cases, ReportHeaders, ::testing::ValuesIn(kHeaderCases));

}  // namespace

// Mixes CRLF, bare LF and bare CR line ends in one report. A run of blank lines parses as a single
// group break.
TEST(DeliveryStatusFields, GroupsFoldingAndLineEnds) {
  const DeliveryStatus s = ParseDeliveryStatus(
      "Reporting-MTA: dns; mail.example.com\r\n"
      "Arrival-Date: Sat, 12 Dec 2026\r\n"
      "  10:00:01 +0000\r\n"
      "\r\n\r\n"
      "Final-Recipient: rfc822; a@example.org\n"
      "Action: failed\n"
      "\n"
      "Original-Recipient: rfc822; b@example.org\r"
      "Action: delayed\r");
  // The first group becomes per_message, and field names keep their case as written. The folded
  // date comes back with its continuation joined after a single space; the continuation's leading
  // blanks are dropped.
  EXPECT_EQ(s.per_message, (StatusGroup{{"Reporting-MTA", "dns; mail.example.com"},
                                        {"Arrival-Date", "Sat, 12 Dec 2026 10:00:01 +0000"}}));
  ASSERT_EQ(s.per_recipient.size(), 2u);
  // These lookups show that FieldValue ignores the case of the name, and that a missing field
  // gives an empty string.
  EXPECT_EQ(FieldValue(s.per_recipient[0], "final-recipient"), "rfc822; a@example.org");
  EXPECT_EQ(FieldValue(s.per_recipient[1], "ACTION"), "delayed");
  EXPECT_EQ(FieldValue(s.per_recipient[1], "Status"), "");
}

// When the text holds only one group and it names a recipient, that group goes to per_recipient,
// and per_message stays empty.
TEST(DeliveryStatusFields, ReportWithoutPerMessageGroupKeepsItsRecipients) {
  const DeliveryStatus s = ParseDeliveryStatus("Final-Recipient: rfc822; a@example.org\nAction: failed\n");
  EXPECT_TRUE(s.per_message.empty());
  EXPECT_EQ(s.per_recipient.size(), 1u);
}

struct RecipientCase {
  const char* what;
  const char* group;
  std::vector<FailedRecipient> expected;
};

// These cases set the rules for FailedRecipientsOf. The "rfc822;" type, angle brackets and
// comments come off the address. A missing Status is taken from the diagnostic. The class is the
// first digit of the status or reply code, or 0 when neither exists. "delayed" forces '4', while a
// failed 4.x status keeps '4'. Successful actions are left out. A status like "5.1" is discarded.
// Other address types and lists of mailboxes drop the group. Repeated mailboxes are matched
// without regard to case, and the first one is kept.
const RecipientCase kRecipientCases[] = {
    {"address in angle brackets with a comment",
     "Final-Recipient: rfc822; <a@example.org> (Ann)\nAction: failed\nStatus: 5.1.1\n",
     {{"a@example.org", "5.1.1", '5', "failed", ""}}},
    {"no address type", "Final-Recipient: a@example.org\nAction: failed\nStatus: 5.7.1\n",
     {{"a@example.org", "5.7.1", '5', "failed", ""}}},
    {"status taken from the diagnostic when missing",
     "Final-Recipient: rfc822; a@example.org\nAction: failed\nDiagnostic-Code: smtp; 550 5.1.1 unknown user\n",
     {{"a@example.org", "5.1.1", '5', "failed", "550 5.1.1 unknown user"}}},
    {"class from a bare reply code", "Final-Recipient: rfc822; a@example.org\nAction: failed\n"
                                     "Diagnostic-Code: smtp; 554 rejected\n",
     {{"a@example.org", "", '5', "failed", "554 rejected"}}},
    {"failed without any code", "Final-Recipient: rfc822; a@example.org\nAction: failed\n",
     {{"a@example.org", "", 0, "failed", ""}}},
    {"expired after retrying keeps its temporary class",
     "Final-Recipient: rfc822; a@example.org\nAction: failed\nStatus: 4.4.7\n",
     {{"a@example.org", "4.4.7", '4', "failed", ""}}},
    {"delayed is never permanent", "Final-Recipient: rfc822; a@example.org\nAction: delayed\nStatus: 5.0.0\n",
     {{"a@example.org", "5.0.0", '4', "delayed", ""}}},
    {"no action but a failure status", "Final-Recipient: rfc822; a@example.org\nStatus: 5.1.1\n",
     {{"a@example.org", "5.1.1", '5', "", ""}}},
    {"delivered", "Final-Recipient: rfc822; a@example.org\nAction: delivered\nStatus: 2.0.0\n", {}},
    {"expanded", "Final-Recipient: rfc822; a@example.org\nAction: expanded\nStatus: 2.0.0\n", {}},
    {"no action and no status", "Final-Recipient: rfc822; a@example.org\n", {}},
    {"malformed status is dropped", "Final-Recipient: rfc822; a@example.org\nAction: failed\nStatus: 5.1\n",
     {{"a@example.org", "", 0, "failed", ""}}},
    {"other address type", "Final-Recipient: x400; c=us;s=gone\nAction: failed\nStatus: 5.1.1\n", {}},
    {"two mailboxes in one field",
     "Final-Recipient: rfc822; a@example.org, b@example.org\nAction: failed\nStatus: 5.1.1\n", {}},
    {"same recipient twice counts once",
     "Final-Recipient: rfc822; a@example.org\nAction: failed\nStatus: 5.1.1\n\n"
     "Final-Recipient: rfc822; A@example.org\nAction: failed\nStatus: 5.1.2\n",
     {{"a@example.org", "5.1.1", '5', "failed", ""}}},
};

class FailedRecipients : public ::testing::TestWithParam<RecipientCase> {};

TEST_P(FailedRecipients, FromOneReport) {
  // Each case's group text is parsed and filtered in one step. The description is printed on a
  // mismatch.
  EXPECT_EQ(FailedRecipientsOf(ParseDeliveryStatus(GetParam().group)), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedRecipients, ::testing::ValuesIn(kRecipientCases));

// Three inputs: 100000 unclosed '(' after the status; a diagnostic folded 200000 times; and 3 <<
// 20 = 3145728 bytes with no line end at all. Each must give at most one recipient.
TEST(DeliveryReportLimits, HostileInputIsReadWithinBounds) {
  // Deep comments, a field folded a million times, no line ends at all.
  std::string deep = "Final-Recipient: rfc822; a@example.org\nAction: failed\nStatus: 5.1.1 ";
  deep += std::string(100000, '(');
  std::string folded = "Final-Recipient: rfc822; a@example.org\nAction: failed\nDiagnostic-Code: smtp; 550";
  for (int i = 0; i < 200000; ++i) folded += "\n x";
  const std::string one_line(3 << 20, 'x');
  for (const std::string* text : std::vector<const std::string*>{&deep, &folded, &one_line}) {
    const auto found = FailedRecipientsOf(ParseDeliveryStatus(*text));
    EXPECT_LE(found.size(), 1u);
  }
  // The unclosed parentheses must not swallow the status. `at(0)` fails the test by throwing if no
  // recipient was found.
  EXPECT_EQ(FailedRecipientsOf(ParseDeliveryStatus(deep)).at(0).status, "5.1.1");
}

// Six layers of multipart/mixed forwarding are wrapped around a real report. Only the wrappers go
// through Crlf, because the fixture already has its own line ends.
TEST(DeliveryReportLimits, ForwardsNestedBeyondTheLimitAreNotOpened) {
  std::string message = Fixture("dsn_standard_user_unknown.eml");
  // Each layer uses its own boundary, b0 to b5, so that an inner closing line cannot end an outer
  // part.
  for (int depth = 0; depth < 6; ++depth)
    message = Crlf("From: postmaster@example.net\nSubject: Fwd\nMIME-Version: 1.0\n"
                   "Content-Type: multipart/mixed; boundary=\"b" +
                   std::to_string(depth) + "\"\n\n--b" + std::to_string(depth) +
                   "\nContent-Type: text/plain\n\nsee below\n--b" + std::to_string(depth) +
                   "\nContent-Type: message/rfc822\n\n") +
              message + Crlf("\n--b" + std::to_string(depth) + "--\n");
  TmsMessage m;
  Decode(message, m);
  // Nested this deep, the report is not reached, so nothing is returned.
  EXPECT_TRUE(ReadDeliveryReport(m).empty());
}

// Bounces written only as prose. Addresses and codes come from the text, whitespace in a wrapped
// diagnostic collapses to single spaces, and the class may come from wording like "failed
// permanently".
TEST(DeliveryReports, BouncesWithoutAReport) {
  // This qmail opening is shared by three cases. It contains the bounce sentence but no failure
  // class.
  const std::string kQmailHead =
      "From: MAILER-DAEMON@mx.example.net\nSubject: failure notice\n\n"
      "Hi. This is the qmail-send program at mx.example.net.\n"
      "I'm afraid I wasn't able to deliver your message to the following addresses.\n";
  struct Case {
    const char* what;
    std::string text;
    std::vector<FailedRecipient> expected;
  } cases[] = {
      {"sentence wrapped onto two lines",
       "From: MAILER-DAEMON@mail.example.com (Mail Delivery System)\nSubject: Undelivered Mail Returned to Sender\n\n"
       "This is the mail system at host mail.example.com.\n\n"
       "I'm sorry to have to inform you that your message could not\n"
       "be delivered to one or more recipients. It's attached below.\n\n"
       "<gone@example.org>: host mx.example.org[192.0.2.7] said: 550 5.1.1 User\n"
       "    unknown (in reply to RCPT TO command)\n",
       {{"gone@example.org", "5.1.1", '5', "failed",
         "<gone@example.org>: host mx.example.org[192.0.2.7] said: 550 5.1.1 User unknown (in reply to RCPT TO "
         "command)"}}},
      {"failure class only in words",
       "From: Mail Delivery Subsystem <mailer-daemon@googlemail.com>\nSubject: Delivery Status Notification "
       "(Failure)\n\nDelivery to the following recipient failed permanently:\n\n     jane@example.org\n\n"
       "Technical details are not given.\n",
       {{"jane@example.org", "", '5', "failed", ""}}},
      {"no class to be told", kQmailHead + "\n<someone@example.org>:\nSorry.\n", {}},
      {"addresses of the returned copy are not read",
       kQmailHead + "This is a permanent error; I've given up.\n\n--- Below this line is a copy of the message.\n\n"
                    "<other@example.org>:\n",
       {}},
      {"the same words from a person are no bounce",
       "From: jane@example.org\nSubject: failure notice\n\n"
       "I'm afraid I wasn't able to deliver your message to the following addresses.\n"
       "This is a permanent error.\n\n<bob@example.org>: 550 no\n",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TmsMessage m;
    // The case texts use bare '\n', so the whole message is converted here.
    Decode(Crlf(c.text), m);
    EXPECT_EQ(ReadDeliveryReport(m), c.expected);
  }
}

// The report part lists a.example.org as relayed with status 2.0.0. Its answer overrides the text
// part, which alone would yield a failure, so the result is empty.
TEST(DeliveryReports, AReportThatNamesRecipientsIsNotSecondGuessed) {
  // The report says relayed; the text below it would read as a failure.
  TmsMessage m;
  Decode(Crlf("From: MAILER-DAEMON@mail.example.com\nSubject: Undelivered Mail Returned to Sender\n"
              "MIME-Version: 1.0\nContent-Type: multipart/report; report-type=delivery-status; boundary=b\n\n"
              "--b\nContent-Type: text/plain\n\nYour message could not be delivered to one or more recipients.\n\n"
              "<a@example.org>: 550 5.1.1 unknown\n--b\nContent-Type: message/delivery-status\n\n"
              "Reporting-MTA: dns; mail.example.com\n\nFinal-Recipient: rfc822; a@example.org\nAction: relayed\n"
              "Status: 2.0.0\n--b--\n"),
         m);
  EXPECT_TRUE(ReadDeliveryReport(m).empty());
}

namespace {

// Turns every run of spaces and tabs into one space, so "a \t b" becomes "a b". Newlines are left
// alone, and a leading blank run becomes a single space.
std::string OneSpace(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\t';
    if (blank && !out.empty() && out.back() == ' ') continue;
    out += blank ? ' ' : c;
  }
  return out;
}

// Renders a group as "name: value" lines joined by '\n', with no trailing newline.
std::string GroupText(const StatusGroup& group) {
  std::string text;
  for (const auto& field : group) text += (text.empty() ? "" : "\n") + field.name + ": " + field.value;
  return text;
}

}  // namespace

// For each fixture, lists the per-message group and then each recipient group from every
// delivery-status part, and compares them with the "dsn-group" entries the Python reader gives.
// Blanks are normalised on both sides first.
TEST(DeliveryStatusFields, GroupsAsPythonReadsThem) {
  for (const char* fixture :
       {"dsn_standard_user_unknown.eml", "dsn_delayed_temporary_failure.eml", "dsn_status_part_first.eml"}) {
    SCOPED_TRACE(fixture);
    const std::string text = Fixture(fixture);
    TmsMessage m;
    Decode(text, m);
    std::vector<std::string> ours;
    // Parts are visited in their stored order, so the order of groups across parts must also
    // match.
    for (int i = 0; i < m.Attachments().Count(); ++i) {
      if (m.Attachments()[i].ContentType() != "message/delivery-status") continue;
      const DeliveryStatus s = ParseDeliveryStatus(m.Attachments()[i].Data().DataString());
      // An empty per_message group still adds an empty string, which the Python list must match.
      ours.push_back(OneSpace(GroupText(s.per_message)));
      for (const auto& group : s.per_recipient) ours.push_back(OneSpace(GroupText(group)));
    }
    std::vector<std::string> python;
    for (const auto& group : ReadWithPython(text).All("dsn-group")) python.push_back(OneSpace(group));
    EXPECT_EQ(ours, python);
  }
}
