#include "D3DApplication/MailMessage.h"

#include "Engine/Utils/Log.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

std::string Base64Encode(const void* pData, size_t nSize)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* pBytes = static_cast<const unsigned char*>(pData);
    std::string text;
    text.reserve((nSize + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= nSize; i += 3)
    {
        const unsigned nTriple = (pBytes[i] << 16) | (pBytes[i + 1] << 8) | pBytes[i + 2];
        text += kAlphabet[(nTriple >> 18) & 63];
        text += kAlphabet[(nTriple >> 12) & 63];
        text += kAlphabet[(nTriple >> 6) & 63];
        text += kAlphabet[nTriple & 63];
    }
    const size_t nRest = nSize - i;
    if (nRest != 0)
    {
        const unsigned nTriple = (pBytes[i] << 16) | (nRest == 2 ? pBytes[i + 1] << 8 : 0);
        text += kAlphabet[(nTriple >> 18) & 63];
        text += kAlphabet[(nTriple >> 12) & 63];
        text += nRest == 2 ? kAlphabet[(nTriple >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

MailMessage::~MailMessage()
{
    if (m_pCurl)
        curl_easy_cleanup(m_pCurl);
}

void MailMessage::SetTo(const std::string& address)
{
    m_Lines.push_back("To: <" + address + ">\r\n");
    m_To = address;
}

void MailMessage::SetFrom(const std::string& name, const std::string& address)
{
    m_Lines.push_back("From: " + name + " <" + address + ">\r\n");
    m_From = address;
}

void MailMessage::SetSubject(const std::string& text)
{
    m_Lines.push_back("Subject: " + text + "\r\n");
}

bool MailMessage::AddAttachment(const std::string& path, const std::string& name)
{
    FILE* pFile = std::fopen(path.c_str(), "rb");
    if (!pFile)
        return false;
    std::string bytes;
    char buffer[65536];
    size_t nRead;
    while ((nRead = std::fread(buffer, 1, sizeof(buffer), pFile)) != 0)
        bytes.append(buffer, nRead);
    const bool bFailed = std::ferror(pFile) != 0;
    std::fclose(pFile);
    if (bFailed)
        return false;

    const std::string text = Base64Encode(bytes);
    std::vector<std::string> lines;
    lines.reserve(text.size() / kBase64LineLength + 1);
    for (size_t nStart = 0; nStart < text.size(); nStart += kBase64LineLength)
        lines.push_back(text.substr(nStart, kBase64LineLength) + "\r\n");
    m_Attachments.emplace_back(name, std::move(lines));
    return true;
}

void MailMessage::AppendBoundary(const char* pszEnd)
{
    m_Lines.push_back(std::string("--==") + kBoundary + pszEnd);
}

void MailMessage::BuildBody()
{
    m_bBodyBuilt = true;
    const bool bMultipart = m_Attachments.size() >= 2;
    m_Lines.push_back("MIME-Version: 1.0\r\n");
    if (bMultipart)
    {
        m_Lines.push_back(std::string("Content-Type: multipart/mixed; boundary=\"==") + kBoundary + "==\"\r\n");
        m_Lines.push_back("\r\n");
    }
    for (auto& attachment : m_Attachments)
    {
        if (bMultipart)
            AppendBoundary("==\r\n");
        m_Lines.push_back("Content-Type: application/x-msdownload; name=\"" + attachment.first + "\"\r\n");
        m_Lines.push_back("Content-Transfer-Encoding: base64\r\n");
        m_Lines.push_back("Content-Disposition: attachment; filename=\"" + attachment.first + "\"\r\n\r\n");
        for (auto& line : attachment.second)
            m_Lines.push_back(std::move(line));
        m_Lines.push_back("\r\n\r\n");
    }
    if (bMultipart)
        AppendBoundary("==--\r\n");
    m_Attachments.clear();
}

size_t MailMessage::ReadLine(char* pBuffer, size_t nSize, size_t nCount, void* pMessage)
{
    auto* pThis = static_cast<MailMessage*>(pMessage);
    if (nSize == 0 || nCount == 0 || !pThis)
        return 0;
    if (!pThis->m_bBodyBuilt)
        pThis->BuildBody();
    // As many lines as fit: libcurl sends each read on its own.
    const size_t nRoom = nCount > SIZE_MAX / nSize ? SIZE_MAX : nSize * nCount;
    size_t nCopied = 0;
    while (nCopied < nRoom && pThis->m_nNextLine < pThis->m_Lines.size())
    {
        const std::string& line = pThis->m_Lines[pThis->m_nNextLine];
        const size_t nCopy = std::min(nRoom - nCopied, line.size() - pThis->m_nLineOffset);
        std::memcpy(pBuffer + nCopied, line.data() + pThis->m_nLineOffset, nCopy);
        nCopied += nCopy;
        pThis->m_nLineOffset += nCopy;
        if (pThis->m_nLineOffset == line.size())
        {
            ++pThis->m_nNextLine;
            pThis->m_nLineOffset = 0;
        }
    }
    return nCopied;
}

std::string MailMessage::GetText()
{
    m_nNextLine = 0;
    m_nLineOffset = 0;
    std::string text;
    char buffer[4096];
    size_t nRead;
    while ((nRead = ReadLine(buffer, 1, sizeof(buffer), this)) != 0)
        text.append(buffer, nRead);
    m_nNextLine = 0;
    m_nLineOffset = 0;
    return text;
}

bool MailMessage::Send(const std::string& host, unsigned short nPort)
{
    if (!m_pCurl)
        m_pCurl = curl_easy_init();
    if (!m_pCurl)
    {
        g_Log.Printf("The crash report could not be sent: libcurl did not start\n");
        return false;
    }
    m_nNextLine = 0;
    m_nLineOffset = 0;
    const std::string url = "smtp://" + host + ":" + std::to_string(nPort);
    curl_slist* pRecipients = curl_slist_append(nullptr, m_To.c_str());
    curl_easy_setopt(m_pCurl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(m_pCurl, CURLOPT_MAIL_FROM, m_From.c_str());
    curl_easy_setopt(m_pCurl, CURLOPT_MAIL_RCPT, pRecipients);
    curl_easy_setopt(m_pCurl, CURLOPT_READFUNCTION, &MailMessage::ReadLine);
    curl_easy_setopt(m_pCurl, CURLOPT_READDATA, this);
    curl_easy_setopt(m_pCurl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(m_pCurl, CURLOPT_VERBOSE, 1L);
    const CURLcode result = curl_easy_perform(m_pCurl);
    curl_slist_free_all(pRecipients);
    curl_easy_cleanup(m_pCurl);
    m_pCurl = nullptr;
    g_Log.Printf("Crash report to %s: %s\n", url.c_str(), curl_easy_strerror(result));
    return result == CURLE_OK;
}
