#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// An INI file with the semantics of the Windows profile functions: sections and keys
// compared without regard to case, the file's order kept, values trimmed, every write
// going to disk at once (creating the file on the first one). Text is UTF-8.
//
// Junk is no error: unreadable or binary files read as whatever sections they happen to
// hold; an endless line is cut, and only the first kMaxFileBytes of a file are read.
class IniFile
{
public:
    using KeyValue = QPair<QString, QString>;

    static constexpr qint64 kMaxFileBytes = qint64(4) * 1024 * 1024;
    static constexpr int kMaxLineLength = 64 * 1024;

    explicit IniFile(QString path);

    const QString &path() const { return m_path; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // A value that is not a decimal 32-bit integer gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // Read as an integer: any non-zero value is true.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    // The section's keys, in file order.
    QStringList sectionKeys(const QString &section) const;
    // The section's key/value pairs, in file order.
    QList<KeyValue> sectionValues(const QString &section) const;

    // Writes return false on failure; lastError() says why.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);
    bool eraseSection(const QString &section);
    bool deleteKey(const QString &section, const QString &key);

    const QString &lastError() const { return m_lastError; }

    // Between beginUpdate and endUpdate writes change the file's lines in memory only;
    // the last endUpdate writes the file once (a layout or settings save would otherwise
    // rewrite it once per key). endUpdate returns whether that write succeeded.
    void beginUpdate();
    bool endUpdate();

    // A batch for one scope: endUpdate when it ends, unless done() was called.
    class Batch
    {
    public:
        explicit Batch(IniFile &file) : m_file(file) { m_file.beginUpdate(); }
        ~Batch()
        {
            if (!m_done)
                m_file.endUpdate();
        }
        bool done()
        {
            m_done = true;
            return m_file.endUpdate();
        }

    private:
        IniFile &m_file;
        bool m_done = false;
    };

private:
    struct Line
    {
        enum Kind { Section, Key, Other } kind = Other;
        QString name;  // section or key name, trimmed
        QString value; // key value, trimmed
        QString raw;   // the line as read, for Other lines
    };

    void refresh() const;
    bool store();
    int findSection(const QString &section) const;
    int findKey(int sectionLine, const QString &key) const;
    int sectionEnd(int sectionLine) const;

    QString m_path;
    QString m_lastError;
    mutable QList<Line> m_lines;
    mutable QDateTime m_loadedStamp;
    mutable qint64 m_loadedSize = -1;
    mutable bool m_loaded = false;
    int m_updateDepth = 0;
    bool m_pendingStore = false;
};
