/*
 * Looks texts up by their raw UTF-8 bytes, so a repeated one is returned without being decoded
 * again.
 */
#include "model/SharedTexts.h"

QString SharedTexts::text(const char *utf8, qsizetype size)
{
    const std::string_view bytes(utf8, std::size_t(size));
    if (const auto known = m_texts.find(bytes); known != m_texts.end())
        return known->second;
    QString text = QString::fromUtf8(utf8, size);
    if (m_texts.size() < limit)
        m_texts.emplace(bytes, text);
    return text;
}
