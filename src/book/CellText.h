#pragma once

// A text viewed where it is kept. The rows of a whole book hold millions of texts, nearly
// all of them in characters up to U+00FF; those are kept one byte a character (Latin-1),
// which halves the memory a book's rows take and the work of reading them. Others are
// UTF-16. A view is either; readers that look at characters take both (visit).
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <cstring>

class CellText
{
public:
    constexpr CellText() = default;
    CellText(QStringView text) : m_data(text.utf16()), m_size(text.size()), m_wide(true) {}
    CellText(const QString &text) : CellText(QStringView(text)) {}
    CellText(QLatin1StringView text) : m_data(text.data()), m_size(text.size()), m_wide(false) {}

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // UTF-16 rather than one byte a character.
    bool isWide() const { return m_wide; }
    // Where the characters are: two views of one kept text have the same place.
    const void *data() const { return m_data; }
    bool samePlace(const CellText &other) const
    {
        return m_data == other.m_data && m_size == other.m_size && m_wide == other.m_wide;
    }

    QStringView utf16() const { return QStringView(static_cast<const char16_t *>(m_data), m_size); }
    QLatin1StringView latin1() const { return QLatin1StringView(static_cast<const char *>(m_data), m_size); }
    char16_t at(qsizetype i) const
    {
        return m_wide ? static_cast<const char16_t *>(m_data)[i] : char16_t(static_cast<const uchar *>(m_data)[i]);
    }

    // Calls f with the QStringView or the QLatin1StringView of the text.
    template <typename F>
    decltype(auto) visit(F &&f) const
    {
        return m_wide ? f(utf16()) : f(latin1());
    }

    QString toString() const { return m_wide ? utf16().toString() : QString(latin1()); }

    // The same characters, however each is kept.
    friend bool operator==(const CellText &a, const CellText &b)
    {
        if (a.m_size != b.m_size)
            return false;
        if (a.m_data == b.m_data && a.m_wide == b.m_wide)
            return true;
        if (a.m_wide == b.m_wide)
            return std::memcmp(a.m_data, b.m_data, size_t(a.m_size) * (a.m_wide ? 2 : 1)) == 0;
        for (qsizetype i = 0; i < a.m_size; ++i)
            if (a.at(i) != b.at(i))
                return false;
        return true;
    }

private:
    const void *m_data = nullptr;
    qsizetype m_size = 0;
    bool m_wide = false;
};
