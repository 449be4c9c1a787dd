// The crash report's mail: base64, the message text byte for byte, the
// reads libcurl makes, and the sending to a loopback SMTP server.

#include "D3DApplication/CrashReport.h"
#include "D3DApplication/MailMessage.h"

#include "Support/LoopbackSmtpServer.h"
#include "Support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
// Builds mails from small files written on the spot and compares the whole text byte for byte,
// because line ends, blank lines and boundaries decide whether a mail program can read it. Address
// and Part supply the expected headers and attachment blocks, so each test states only what
// differs. The same text is then read in small pieces through the read callback and sent over SMTP
// to a server on this machine, and both ways must give what GetText returns.
const std::string kBoundary = "==cd42448edf10bca4640bc7d6365e1961==";

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps line feeds and carriage returns as they are; text mode would add bytes and
    // change the expected base64.
    FILE* pFile = std::fopen(path.c_str(), "wb");
    // A failed ASSERT in a helper leaves only the helper. The calling test runs on and fails at
    // its own check of AddAttachment.
    ASSERT_NE(pFile, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), pFile);
    std::fclose(pFile);
}

void Address(MailMessage& message)
{
    message.SetTo("support@example.test");
    message.SetFrom("Night_Owl", "Night_Owl@example.test");
    message.SetSubject("Crash report data");
}

// What Address sets, in the order the mail writes it. No blank line ends it, because the headers
// of a single attachment follow directly.
const char* const kHeaders = "To: <support@example.test>\r\n"
                             "From: Night_Owl <Night_Owl@example.test>\r\n"
                             "Subject: Crash report data\r\n"
                             "MIME-Version: 1.0\r\n";

// The expected block of one attachment. The blank line after the headers starts the body;
// base64Lines brings its own line end, and two more follow it.
std::string Part(const std::string& name, const std::string& base64Lines)
{
    return "Content-Type: application/x-msdownload; name=\"" + name + "\"\r\n" +
           "Content-Transfer-Encoding: base64\r\n" + "Content-Disposition: attachment; filename=\"" + name +
           "\"\r\n\r\n" + base64Lines + "\r\n\r\n";
}
} // namespace

TEST(Base64Encode, StandardAlphabetAndFill)
{
    // The length of 5 is given because a string made from the bare literal would stop at its
    // leading zero byte. Those bytes also produce both + and /, the two symbols outside letters
    // and digits.
    const struct
    {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string("\x00\xff\xfe\x3e\x3f", 5), "AP/+Pj8="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Base64Encode(c.bytes), c.text) << c.text;
}

TEST(MailMessage, AttachmentLinesAreCutAt72Characters)
{
    const std::string path54 = TestPaths::Output("mail54.bin");
    const std::string path55 = TestPaths::Output("mail55.bin");
    // Base64 turns 3 bytes into 4 characters, so 54 bytes fill exactly one line of 72. The 55th
    // byte starts a second line, "eA==".
    WriteFile(path54, std::string(54, 'x'));
    WriteFile(path55, std::string(55, 'x'));

    MailMessage one;
    ASSERT_TRUE(one.AddAttachment(path54, "a"));
    const std::string line72 = Base64Encode(std::string(54, 'x'));
    ASSERT_EQ(line72.size(), 72u);
    // A file that ends with a full line must not add an empty one after it.
    EXPECT_EQ(one.GetText(), "MIME-Version: 1.0\r\n" + Part("a", line72 + "\r\n"));

    MailMessage two;
    ASSERT_TRUE(two.AddAttachment(path55, "a"));
    const std::string text55 = Base64Encode(std::string(55, 'x'));
    ASSERT_EQ(text55.substr(0, 72), line72);
    EXPECT_EQ(text55.substr(72), "eA==");
    EXPECT_EQ(two.GetText(), "MIME-Version: 1.0\r\n" + Part("a", line72 + "\r\neA==\r\n"));
}

TEST(MailMessage, GoldenTexts)
{
    const std::string pathA = TestPaths::Output("mailA.log");
    const std::string pathB = TestPaths::Output("mailB.dmp");
    WriteFile(pathA, "abc");
    WriteFile(pathB, "MDMP");

    MailMessage none;
    Address(none);
    EXPECT_EQ(none.GetText(), kHeaders);

    MailMessage one;
    Address(one);
    ASSERT_TRUE(one.AddAttachment(pathA, "mailA.txt"));
    // With one attachment there is no multipart wrapper: the attachment's headers continue those
    // of the mail.
    EXPECT_EQ(one.GetText(), std::string(kHeaders) + Part("mailA.txt", "YWJj\r\n"));

    MailMessage two;
    Address(two);
    ASSERT_TRUE(two.AddAttachment(pathA, "mailA.txt"));
    ASSERT_TRUE(two.AddAttachment(pathB, "mailB.dmp"));
    // From two attachments on, each part follows a boundary line and the last boundary ends in two
    // more dashes. The boundary is a fixed text, which is what allows a comparison with a
    // constant.
    EXPECT_EQ(two.GetText(), std::string(kHeaders) + "Content-Type: multipart/mixed; boundary=\"" + kBoundary +
                                 "\"\r\n\r\n" + "--" + kBoundary + "\r\n" + Part("mailA.txt", "YWJj\r\n") + "--" +
                                 kBoundary + "\r\n" + Part("mailB.dmp", "TURNUA==\r\n") + "--" + kBoundary + "--\r\n");
    // Read again, the same text.
    EXPECT_EQ(two.GetText(), two.GetText());
}

TEST(MailMessage, MissingFileAddsNothing)
{
    MailMessage message;
    Address(message);
    // A file that cannot be opened is reported by the result and leaves the message as it was, so
    // the report can still go out without it.
    EXPECT_FALSE(message.AddAttachment(TestPaths::Output("no such file.dmp"), "x"));
    EXPECT_EQ(message.GetText(), kHeaders);
}

TEST(MailMessage, SmallReadsGiveTheSameBytes)
{
    const std::string path = TestPaths::Output("mailSmall.bin");
    std::string bytes;
    // The cast wraps at 256 and 7 is odd, so the thousand bytes run through every byte value, zero
    // and line ends included.
    for (int i = 0; i < 1000; ++i)
        bytes += static_cast<char>(i * 7);
    WriteFile(path, bytes);
    MailMessage message;
    Address(message);
    ASSERT_TRUE(message.AddAttachment(path, "first.bin"));
    ASSERT_TRUE(message.AddAttachment(path, "second.bin"));
    const std::string whole = message.GetText();

    MailMessage small;
    Address(small);
    ASSERT_TRUE(small.AddAttachment(path, "first.bin"));
    ASSERT_TRUE(small.AddAttachment(path, "second.bin"));
    char buffer[16] = {};
    std::string pieces;
    // A read with no room returns 0 and must use up nothing, or the pieces collected below would
    // lack their beginning.
    EXPECT_EQ(MailMessage::ReadLine(buffer, 0, 10, &small), 0u);
    EXPECT_EQ(MailMessage::ReadLine(buffer, 10, 0, &small), 0u);
    // Size times count is the room offered, 2 × 5 = 10 bytes, and 0 marks the end of the text.
    // buffer[10] starts as 0 and shows whether a read went past that room.
    for (size_t nRead; (nRead = MailMessage::ReadLine(buffer, 2, 5, &small)) != 0;)
    {
        ASSERT_LE(nRead, 10u);
        pieces.append(buffer, nRead);
        ASSERT_EQ(buffer[10], 0) << "wrote past the buffer";
    }
    EXPECT_EQ(pieces, whole);
}

TEST(CrashReportFiles, AttachmentNames)
{
    // Only a lower-case .log at the very end becomes .txt. Upper case, a .log in the middle of the
    // name and a folder called a.log are left alone.
    const struct
    {
        const char* pszPath;
        const char* pszName;
    } cases[] = {
        {"C:\\windows\\system32\\Ashgrove Hall.log", "Ashgrove Hall.txt"},
        {"C:\\logs\\renderer.LOG", "renderer.LOG"},
        {"C:\\temp\\minidump.dmp", "minidump.dmp"},
        {"plain.log", "plain.txt"},
        {"C:\\a.log\\b", "b"},
        {"C:\\logs\\x.log.bak", "x.log.bak"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CrashReport::MakeAttachmentName(c.pszPath), c.pszName) << c.pszPath;
}

TEST(MailMessage, SendsToALoopbackServer)
{
    LoopbackSmtpServer server;
    ASSERT_NE(server.GetPort(), 0);
    const std::string path = TestPaths::Output("mailSend.log");
    // A line with a single dot ends a mail in SMTP. In base64 it can't appear as such, so the mail
    // must arrive whole. The 5005 bytes also make about 6700 characters, far more than one line.
    WriteFile(path, std::string(5000, 'L') + "\r\n.\r\n");

    MailMessage message;
    Address(message);
    ASSERT_TRUE(message.AddAttachment(path, "mailSend.txt"));
    // The text is read before sending, so this also shows that reading it does not use it up for
    // Send.
    const std::string text = message.GetText();
    EXPECT_TRUE(message.Send("127.0.0.1", server.GetPort()));

    // Waits for the server to have one mail, for a limited time, so that a lost mail fails the
    // test instead of hanging it.
    const auto mails = server.WaitForMails(1, 10000);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].from, "Night_Owl@example.test");
    ASSERT_EQ(mails[0].recipients.size(), 1u);
    EXPECT_EQ(mails[0].recipients[0], "support@example.test");
    EXPECT_EQ(mails[0].data, text);
}

TEST(MailMessage, RefusedOrUnreachableSendIsFalse)
{
    LoopbackSmtpServer server;
    ASSERT_NE(server.GetPort(), 0);
    server.RefuseMail(true);
    MailMessage refused;
    Address(refused);
    // The server answers but refuses the mail, so a connection alone must not count as success.
    EXPECT_FALSE(refused.Send("127.0.0.1", server.GetPort()));
    EXPECT_TRUE(server.Mails().empty());

    CrashReportConfig config;
    EXPECT_FALSE(config.IsEnabled());
    EXPECT_FALSE(CrashReport::SendReport({}, config)) << "nothing configured, nothing sent";
}
