#pragma once
// A plain SMTP message with base64 attachments, handed to libcurl line by
// line: the header lines, then (built on the first read) the MIME parts.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// RFC 4648 base64 of the bytes, standard alphabet, "=" fill, no line breaks.
std::string Base64Encode(const void* pData, size_t nSize);
inline std::string Base64Encode(const std::string& bytes)
{
    return Base64Encode(bytes.data(), bytes.size());
}

class MailMessage
{
public:
    static constexpr size_t kBase64LineLength = 72;
    static constexpr const char* kBoundary = "cd42448edf10bca4640bc7d6365e1961";

    MailMessage() = default;
    ~MailMessage();
    MailMessage(const MailMessage&) = delete;
    MailMessage& operator=(const MailMessage&) = delete;

    void SetTo(const std::string& address);
    void SetFrom(const std::string& name, const std::string& address);
    void SetSubject(const std::string& text);
    // Reads the file whole; false (nothing added) when it cannot be read.
    bool AddAttachment(const std::string& path, const std::string& name);

    // Sends to "smtp://<host>:<port>" from the sender to the recipient and
    // logs libcurl's result. True when the server took the message.
    bool Send(const std::string& host, unsigned short nPort);

    // libcurl's read callback: copies as much of the message as fits (lines
    // in a row, the last one maybe in part), never more than size × count
    // bytes, and goes on where it stopped; 0 at the end.
    static size_t ReadLine(char* pBuffer, size_t nSize, size_t nCount, void* pMessage);
    // The whole message as ReadLine hands it out, from the start.
    std::string GetText();

private:
    void BuildBody();
    void AppendBoundary(const char* pszEnd);

    void* m_pCurl = nullptr;
    std::string m_To;
    std::string m_From;
    std::vector<std::string> m_Lines;
    std::vector<std::pair<std::string, std::vector<std::string>>> m_Attachments;
    size_t m_nNextLine = 0;
    size_t m_nLineOffset = 0;
    bool m_bBodyBuilt = false;
};
