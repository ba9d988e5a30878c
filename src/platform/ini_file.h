#pragma once
#include <QHash>
#include <QList>
#include <QString>

// A private-profile INI file: sections and keys match ignoring case, the first match wins, values
// read are cut at 255 characters. Writing changes only the lines of the keys set; every other line
// (other sections, unknown keys, comments) is written back as it was, with CR LF line ends.
class IniFile {
public:
    static constexpr int kMaxValueLength = 255;
    // Larger files are refused as unreadable rather than held in memory.
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

    explicit IniFile(QString path);

    // A missing file is an empty one; a file that exists but cannot be read is not, and save()
    // then refuses to replace it.
    bool loadFailed() const { return m_loadFailed; }

    QString value(const QString &section, const QString &key, const QString &def) const;
    // Line breaks inside `value` are written as spaces so a value can never start a new line. A value
    // with outer blanks or outer matching quotes is written in double quotes, so it reads back whole.
    void setValue(const QString &section, const QString &key, const QString &value);
    // Writes the whole file (new file, then rename), creating it and its directory when missing.
    bool save();

    static QString ReadString(const QString &file, const QString &section, const QString &key,
                              const QString &def);
    static bool WriteString(const QString &file, const QString &section, const QString &key,
                            const QString &value);

private:
    struct Section {
        QList<QString> lines; // the header line first, except for the lines before any section
        // Folded key -> index in lines of its first occurrence; built when the section is first used.
        mutable QHash<QString, int> keyLines;
        mutable bool indexed = false;
    };

    void load();
    void addLine(const QString &line);
    static const QHash<QString, int> &KeysOf(const Section &section);
    Section &sectionFor(const QString &section);

    QString m_path;
    bool m_loadFailed = false;
    QList<Section> m_sections;          // m_sections[0] holds the lines before the first header
    QHash<QString, int> m_sectionIndex; // folded name -> index of its first occurrence
};
