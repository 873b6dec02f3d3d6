// The clients against real servers on loopback: aiosmtpd stores what the
// SMTP client delivers, Dovecot serves a mailbox to the POP3 client. A
// server that cannot start fails the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "mail/headers.h"
#include "mail/message.h"
#include "platform/streams.h"
#include "platform/winsock.h"
#include "support/mail_servers.h"
#include "support/test_support.h"
#include "transport/remote_pop.h"
#include "transport/smtp.h"

using namespace transport;

namespace {

std::string Binary() {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>((i * 37) & 0xff);
  return bytes;
}

// The header block with the blanks after each header's colon made one.
std::string BlanksAfterColon(const std::string& message) {
  const auto end = message.find("\r\n\r\n");
  std::string out;
  size_t pos = 0;
  while (pos < end) {
    const auto eol = message.find("\r\n", pos);
    std::string line = message.substr(pos, eol - pos);
    const auto colon = line.find(':');
    if (colon != std::string::npos && line[0] != ' ' && line[0] != '\t') {
      const auto value = line.find_first_not_of(' ', colon + 1);
      line = line.substr(0, colon + 1) + " " + (value == std::string::npos ? "" : line.substr(value));
    }
    out += line + "\r\n";
    pos = eol + 2;
  }
  return out + message.substr(end);
}

// Keeps a copy of the text the encoder wrote into the spool.
class CapturingMessage : public mail::TmsMessage {
 public:
  void EncodeToStream(platform::TStream& stream) override {
    mail::TmsMessage::EncodeToStream(stream);
    spool = ReadAll(stream);
  }
  static std::string ReadAll(platform::TStream& stream) {
    std::string text(static_cast<size_t>(stream.Size()), '\0');
    stream.SetPosition(0);
    stream.ReadBuffer(text.data(), stream.Size());
    return text;
  }
  std::string spool;
};

TEST(Interop, AiosmtpdStoresTheMessageAsWritten) {
  platform::Winsock().Load();
  testsupport::SmtpSink sink;
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "notes.txt", "first\r\n.second starts with a dot\r\n.\r\nlast\r\n");
  testsupport::WriteFile(dir / "blob.bin", Binary());

  CapturingMessage message;
  message.Sender().SetAddress("list@example.org");
  message.Sender().SetName("The List");
  message.Recipients().AddAddress("one@example.org", "");
  message.CC().AddAddress("two@example.org", "");
  message.BCC().AddAddress("three@example.org", "");
  message.SetSubject("Interop check");
  for (auto line : {"Hello,", ".", ".a line with a leading dot", "..two dots", "", "bye"})
    message.Body().Add(line);
  message.Attachments().AddFile(dir / "notes.txt");
  message.Attachments().AddFile(dir / "blob.bin");

  TmsSMTP smtp;
  smtp.SetTimeOut(5);
  smtp.Server = sink.address();
  smtp.MailMessage = &message;
  smtp.Send();
  // A second message over one connection, as the watcher's replies go.
  CapturingMessage reply;
  reply.Sender().SetAddress("list@example.org");
  reply.Recipients().AddAddress("four@example.org", "");
  reply.SetSubject("Second");
  reply.Body().Add(".");
  reply.Body().Add("..");
  smtp.MailMessage = &reply;
  smtp.Connect();
  smtp.SendMessage();
  smtp.Disconnect();

  const auto mails = sink.WaitForDeliveries(2);
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[0].mail_from, "list@example.org");
  EXPECT_EQ(mails[0].rcpt_to,
            (std::vector<std::string>{"one@example.org", "two@example.org", "three@example.org"}));
  EXPECT_EQ(mails[1].rcpt_to, std::vector<std::string>{"four@example.org"});

  // What the encoder wrote arrives byte for byte, dotted lines and
  // attachments included, with no line added before the final ".". (The
  // server's mail parser rewrites the blanks after a header's colon.)
  for (size_t i = 0; i < 2; ++i) {
    const std::string& spool = i == 0 ? message.spool : reply.spool;
    ASSERT_FALSE(spool.empty());
    ASSERT_EQ(spool.substr(spool.size() - 2), "\r\n");
    EXPECT_EQ(BlanksAfterColon(mails[i].message), BlanksAfterColon(spool)) << "message " << i;
    const auto body = spool.find("\r\n\r\n");
    EXPECT_EQ(mails[i].message.substr(mails[i].message.find("\r\n\r\n")), spool.substr(body));
  }
  EXPECT_NE(message.spool.find("\r\n.a line with a leading dot\r\n"), std::string::npos);
}

// A server stricter than most: it refuses a HELO name that is not fully
// qualified and any line ending in a bare LF, so the client's greeting and
// data are checked against a real implementation of those rules.
TEST(Interop, StrictPostfixTakesTheGreetingAndStoresTheMessageAsWritten) {
  platform::Winsock().Load();
  testsupport::StrictPostfix postfix;

  // First make sure the peer is as strict as it claims, or this test would
  // prove nothing.
  {
    TagSocket raw;
    raw.SetTimeOut(10);
    raw.Server = postfix.address();
    raw.Open();
    raw.ConnectToServer();
    ASSERT_EQ(raw.ReadReply(), 220);
    raw.SendLine("HELO vm");
    EXPECT_EQ(raw.ReadReply() / 100, 5) << raw.LastReply;
    raw.SendLine("HELO [127.0.0.1]");
    ASSERT_EQ(raw.ReadReply(), 250) << raw.LastReply;
    raw.SendLine("MAIL FROM:<list@example.org>");
    ASSERT_EQ(raw.ReadReply(), 250) << raw.LastReply;
    raw.SendLine("RCPT TO:<probe@example.org>");
    ASSERT_EQ(raw.ReadReply(), 250) << raw.LastReply;
    raw.SendLine("DATA");
    ASSERT_EQ(raw.ReadReply(), 354) << raw.LastReply;
    platform::TMemoryStream bare;
    bare.WriteString("Subject: bare\n\nline\r\n.\r\n");
    raw.SendStream(bare);
    EXPECT_EQ(raw.ReadReply() / 100, 5) << raw.LastReply;
    raw.Close();
  }

  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "notes.txt", "first\r\n.second starts with a dot\r\n.\r\nlast\r\n");
  testsupport::WriteFile(dir / "blob.bin", Binary());
  CapturingMessage message;
  message.Sender().SetAddress("list@example.org");
  message.Sender().SetName("The List");
  message.Recipients().AddAddress("list@example.org", "");
  for (const char* a : {"ann@example.org", "", "  ", "bob@example.org"}) message.BCC().AddAddress(a, "");
  message.SetSubject("Strict check");
  for (auto line : {"Hello,", ".", ".a line with a leading dot", "", "bye"}) message.Body().Add(line);
  message.Attachments().AddFile(dir / "notes.txt");
  message.Attachments().AddFile(dir / "blob.bin");

  TmsSMTP smtp;
  smtp.SetTimeOut(10);
  smtp.Server = postfix.address();
  smtp.MailMessage = &message;
  std::string error;
  smtp.OnError = [&](TagSocket*, std::string& text) { error = text; };
  // The server logs a moment after it answers: let the probe's lines come
  // in first, so what follows belongs to the client under test.
  for (int waited = 0; waited < 5000 && postfix.Log().find("bare <LF> received") == std::string::npos; waited += 20)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const size_t log_before = postfix.Log().size();
  try {
    smtp.Send();
  } catch (const std::exception& e) {
    FAIL() << e.what() << "\n" << postfix.Log();
  }
  EXPECT_EQ(error, "");
  EXPECT_FALSE(smtp.Connected());

  const auto mails = postfix.WaitForDeliveries(3);
  ASSERT_EQ(mails.size(), 3u) << postfix.Log();
  std::vector<std::string> recipients;
  for (const auto& m : mails) {
    SCOPED_TRACE(m.recipient);
    recipients.push_back(m.recipient);
    EXPECT_EQ(m.mail_from, "list@example.org");
    // Byte for byte what the encoder wrote: nothing added before the final
    // ".", no dot lost or kept doubled.
    EXPECT_EQ(m.message, message.spool);
  }
  EXPECT_EQ(recipients, (std::vector<std::string>{"ann@example.org", "bob@example.org", "list@example.org"}));
  const std::string log = postfix.Log().substr(log_before);
  EXPECT_EQ(log.find("reject"), std::string::npos) << log;
}

TEST(Interop, DovecotMailboxHeadersAndDeletion) {
  platform::Winsock().Load();
  testsupport::Pop3Mailbox box;
  const std::vector<std::string> messages = {
      "From: a@example.org\r\nSubject: subscribe\r\n\r\nplease\r\n",
      "From: b@example.org\r\nSubject: hello\r\n\r\n.a body line with a dot\r\n.\r\n",
      "From: c@example.org\r\nSubject: unsubscribe\r\nX-Long: " + std::string(3000, 'z') + "\r\n\r\nbye\r\n",
      "From: d@example.org\r\nSubject: news\r\n\r\nkeep me\r\n",
  };
  for (const auto& m : messages) box.AddMessage(m);

  TmsRemotePOP pop;
  pop.SetTimeOut(5);
  pop.Server = box.address();
  pop.UserName = box.user();
  pop.Password = box.password();
  pop.Connect();
  EXPECT_EQ(pop.MessageCount, 4);
  pop.KeepConnection = true;
  pop.UpdateInfo();
  ASSERT_EQ(pop.Info.Count(), 4);
  std::vector<std::string> subjects;
  for (int i = 0; i < pop.Info.Count(); ++i) {
    subjects.push_back(mail::GetHeaderValue(pop.Info.Items(i).Headers, "Subject"));
    EXPECT_EQ(pop.Info.Items(i).Size, static_cast<int>(messages[static_cast<size_t>(i)].size()));
  }
  EXPECT_EQ(subjects, (std::vector<std::string>{"subscribe", "hello", "unsubscribe", "news"}));
  EXPECT_EQ(mail::GetHeaderValue(pop.Info.Items(2).Headers, "X-Long").size(), 255u);  // the header functions cut
  pop.MarkForDelete(0);
  pop.MarkForDelete(2);
  pop.ApplyMarks();
  EXPECT_FALSE(pop.Connected());
  EXPECT_EQ(box.Messages(), (std::vector<std::string>{messages[1], messages[3]}));
}

// Counts the full encodings; the reuse path must encode the body once a run.
class CountingMessage : public mail::TmsMessage {
 public:
  int64_t EncodeToStreamSplit(platform::TStream& stream) override {
    ++full_encodings;
    return mail::TmsMessage::EncodeToStreamSplit(stream);
  }
  int full_encodings = 0;
};

// The text without its Date and Message-ID lines, the multipart boundary
// named alike: what stays of a message when it is written again.
std::string WithoutPerMessageParts(const std::string& text, std::string* message_id = nullptr) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const auto eol = text.find("\r\n", pos);
    const size_t next = eol == std::string::npos ? text.size() : eol + 2;
    const std::string line = text.substr(pos, next - pos);
    if (line.rfind("Message-ID:", 0) == 0 && message_id) *message_id = line;
    if (line.rfind("Date:", 0) != 0 && line.rfind("Message-ID:", 0) != 0) out += line;
    pos = next;
  }
  const auto at = out.find("boundary=\"");
  if (at == std::string::npos) return out;
  const auto start = at + 10;
  const std::string boundary = out.substr(start, out.find('"', start) - start);
  for (size_t p = out.find(boundary); p != std::string::npos; p = out.find(boundary, p + 8))
    out.replace(p, boundary.size(), "BOUNDARY");
  return out;
}

// A grouped run writes the newsletter once and only the header block for
// each group; every delivered message must still be what the encoder writes
// for that group, and a message changed between runs must not go out as the
// text kept from the run before.
TEST(Interop, ReusedBodyDeliversWhatTheEncoderWritesForEachGroup) {
  platform::Winsock().Load();
  testsupport::SmtpSink sink;
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "notes.txt", "first\r\n.dotted\r\nlast\r\n");

  CountingMessage message;
  message.Sender().SetAddress("list@example.org");
  message.Sender().SetName("The List");
  message.SetSubject("Grouped issue");
  for (auto line : {"Hello,", ".", ".a leading dot", "caf\xc3\xa9 au lait", "", "bye"}) message.Body().Add(line);
  message.Attachments().AddFile(dir / "notes.txt");

  TmsSMTP smtp;
  smtp.SetTimeOut(5);
  smtp.Server = sink.address();
  smtp.MailMessage = &message;

  const std::vector<std::vector<std::string>> groups = {
      {"a1@example.org", "a2@example.org"}, {"b1@example.org"}, {"c1@example.org", "c2@example.org"}};
  // What the encoder writes for each group, to compare with what arrived.
  std::vector<std::string> expected;
  auto run = [&](const std::string& to) {
    smtp.SetReuseBody(true);
    for (const auto& group : groups) {
      message.Recipients().Clear();
      message.BCC().Clear();
      message.Recipients().AddAddress(to, "");
      for (const auto& b : group) message.BCC().AddAddress(b, "");
      smtp.SendNext();
      platform::TMemoryStream reference;
      message.mail::TmsMessage::EncodeToStream(reference);
      expected.push_back(CapturingMessage::ReadAll(reference));
    }
    smtp.Disconnect();
    smtp.SetReuseBody(false);
  };
  run("list@example.org");
  EXPECT_EQ(message.full_encodings, 1);

  // The next issue: another body, and another To for good measure.
  message.Body().Clear();
  message.Body().Add("Second issue only");
  run("readers@example.org");
  EXPECT_EQ(message.full_encodings, 2);

  const auto mails = sink.WaitForDeliveries(6);
  ASSERT_EQ(mails.size(), 6u);
  std::vector<std::string> ids;
  for (size_t i = 0; i < mails.size(); ++i) {
    std::string id;
    EXPECT_EQ(WithoutPerMessageParts(BlanksAfterColon(mails[i].message), &id),
              WithoutPerMessageParts(BlanksAfterColon(expected[i])))
        << "message " << i;
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0) << "message " << i << " repeats " << id;
    ids.push_back(id);
    const bool second = i >= 3;
    EXPECT_EQ(mails[i].message.find("Second issue only") != std::string::npos, second) << "message " << i;
    EXPECT_EQ(mails[i].message.find("a leading dot") != std::string::npos, !second) << "message " << i;
    const std::string headers = mails[i].message.substr(0, mails[i].message.find("\r\n\r\n"));
    EXPECT_NE(headers.find(second ? "readers@example.org" : "list@example.org"), std::string::npos) << headers;
  }
  EXPECT_EQ(mails[1].rcpt_to, (std::vector<std::string>{"list@example.org", "b1@example.org"}));
}

}  // namespace
