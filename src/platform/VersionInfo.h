#pragma once

#include <QByteArray>
#include <QString>

// A copy of one file's version-information block.
class TVerData
{
public:
    explicit TVerData(QByteArray data) : m_data(std::move(data)) {}
    int size() const { return int(m_data.size()); }
    const QByteArray &data() const { return m_data; }

private:
    QByteArray m_data;
};

// The format FormatFileVersion fills with major, minor, release and build.
extern QString VersionFormat;
constexpr const char *kDefaultVersionFormat = "%0:d.%1:d.%2:d build %3:d";

// Reads the file's version block into the program-wide cache, replacing any entry of
// the same name (compared without regard to case). A file without one caches an empty block.
void LoadVersionInfo(const QString &fileName);
// The file version through VersionFormat, or an empty text when the name is not cached or
// its block holds no fixed file information.
QString FormatFileVersion(const QString &fileName);
// FormatFileVersion of the running program, loading its block on first use only.
QString GetProgramVersionText();
void UnloadVersionInfo(const QString &fileName);
// Frees every cached entry, first entry first; called at exit.
void UnloadAllVersionInfo();

// How many times a file has been read for its version block (to check the cache).
int VersionInfoFileReads();

// The block of the given bytes (a whole file), or an empty array when there is none.
QByteArray FindVersionBlock(const QByteArray &fileBytes);
