/*
 * Holds an INI file in memory as sections of raw lines, answers values from them and writes the
 * lines back. The constructor loads the whole file, and changes reach the disk only through
 * save(). Loading sorts lines into sections without looking for keys; KeysOf indexes a section
 * when it is first used, and setValue keeps that index right as it inserts lines. Bytes are taken
 * as Latin-1 both ways, so characters in untouched lines come back as they were. ReadString and
 * WriteString load the file afresh on each call.
 */
#include "platform/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

static QString Fold(const QString &name) {
    return name.trimmed().toCaseFolded();
}

// "[name]", with anything after the last ']' ignored.
static bool ParseSectionHeader(const QString &line, QString *name) {
    qsizetype first = 0;
    while (first < line.size() && line.at(first).isSpace())
        ++first;
    if (first == line.size() || line.at(first) != QLatin1Char('['))
        return false;
    const QString text = line.trimmed();
    const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
    // The text starts with '[', so a ']' can only be at 1 or later and this catches a missing one.
    // "[]" passes with an empty name, and "[a]b] x" gives "a]b".
    if (close < 1)
        return false;
    *name = text.mid(1, close - 1).trimmed();
    return true;
}

// "key=value" with spaces around both trimmed; comment lines and lines without '=' hold no key.
static bool ParseKeyLine(const QString &line, QString *key, QString *value) {
    // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c".
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return false;
    const QString name = line.left(equals).trimmed();
    if (name.isEmpty() || name.startsWith(QLatin1Char(';')))
        return false;
    *key = name;
    if (value) {
        // Blanks are trimmed before the quotes come off, so blanks inside the quotes survive;
        // setValue relies on this.
        QString text = line.mid(equals + 1).trimmed();
        // One pair of matching quotes around a value is not part of it.
        if (text.size() >= 2 && (text.front() == QLatin1Char('"') || text.front() == QLatin1Char('\'')) &&
            text.back() == text.front())
            text = text.mid(1, text.size() - 2);
        *value = text;
    }
    return true;
}

IniFile::IniFile(QString path) : m_path(std::move(path)) {
    // The headerless section must exist before load(), because addLine appends to the last
    // section.
    m_sections.append(Section{});
    load();
}

void IniFile::load() {
    QFileInfo info(m_path);
    // A broken link does not "exist" but is no missing file either: it goes on to fail the
    // isFile() test, and save() then leaves it alone.
    if (!info.exists() && !info.isSymLink())
        return;
    QFile file(m_path);
    // Only a regular file is read: a device or pipe given as the INI name could never be written back.
    if (!info.isFile() || info.size() > kMaxFileSize || !file.open(QIODevice::ReadOnly)) {
        m_loadFailed = true;
        return;
    }
    // Asking for one byte over the limit reveals a file that has grown since its size was checked.
    const QByteArray data = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError || data.size() > kMaxFileSize) {
        m_loadFailed = true;
        return;
    }
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        // The last line may lack a line feed. A file that ends with one yields no extra empty
        // line, as start then equals the size.
        if (end < 0)
            end = data.size();
        qsizetype lineEnd = end;
        if (lineEnd > start && data.at(lineEnd - 1) == '\r')
            --lineEnd;
        addLine(QString::fromLatin1(data.constData() + start, lineEnd - start));
        start = end + 1;
    }
}

void IniFile::addLine(const QString &line) {
    QString name;
    if (ParseSectionHeader(line, &name)) {
        m_sections.append(Section{{line}, {}, false});
        const QString folded = Fold(name);
        // A repeated header still opens its own section, so save() writes it back, but the index
        // keeps pointing to the first and lookups pass the later one by.
        if (!m_sectionIndex.contains(folded))
            m_sectionIndex.insert(folded, int(m_sections.size() - 1));
        return;
    }
    m_sections.last().lines.append(line);
}

const QHash<QString, int> &IniFile::KeysOf(const Section &section) {
    if (!section.indexed) {
        section.indexed = true;
        QString key;
        for (qsizetype i = 1; i < section.lines.size(); ++i) {
            if (!ParseKeyLine(section.lines.at(i), &key, nullptr))
                continue;
            const QString folded = Fold(key);
            if (!section.keyLines.contains(folded))
                section.keyLines.insert(folded, int(i));
        }
    }
    return section.keyLines;
}

QString IniFile::value(const QString &section, const QString &key, const QString &def) const {
    const auto found = m_sectionIndex.constFind(Fold(section));
    QString result = def;
    if (found != m_sectionIndex.constEnd()) {
        const Section &s = m_sections.at(*found);
        const QHash<QString, int> &keys = KeysOf(s);
        const auto line = keys.constFind(Fold(key));
        QString name;
        // An empty value, as in "key=", replaces the default; only a missing key or section keeps
        // it.
        if (line != keys.constEnd())
            ParseKeyLine(s.lines.at(*line), &name, &result);
    }
    // The cut applies to the default as well.
    return result.left(kMaxValueLength);
}

IniFile::Section &IniFile::sectionFor(const QString &section) {
    const QString folded = Fold(section);
    const auto found = m_sectionIndex.constFind(folded);
    if (found != m_sectionIndex.constEnd())
        return m_sections[*found];
    // A new section goes at the end, after a blank line when the file has text before it.
    Section &last = m_sections.last();
    if (!last.lines.isEmpty() && !last.lines.last().trimmed().isEmpty())
        last.lines.append(QString());
    // The append may move the sections, so `last` must not be used after it. The new section
    // counts as indexed because it holds nothing but its header.
    m_sections.append(Section{{QLatin1Char('[') + section.trimmed() + QLatin1Char(']')}, {}, true});
    m_sectionIndex.insert(folded, int(m_sections.size() - 1));
    return m_sections.last();
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value) {
    QString text = value;
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Reading trims blanks and drops one pair of outer quotes; one more pair keeps such a value whole.
    const bool outerBlank = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
    const bool outerQuotes = text.size() >= 2 &&
                             (text.front() == QLatin1Char('"') || text.front() == QLatin1Char('\'')) &&
                             text.back() == text.front();
    if (outerBlank || outerQuotes)
        text = QLatin1Char('"') + text + QLatin1Char('"');
    Section &s = sectionFor(section);
    const QString folded = Fold(key);
    // This builds the index if needed, which has to happen before a line is inserted below.
    const QHash<QString, int> &keys = KeysOf(s);
    const auto found = keys.constFind(folded);
    if (found != keys.constEnd()) {
        QString name;
        ParseKeyLine(s.lines.at(*found), &name, nullptr);
        // The key keeps the spelling the file already uses; only the value changes.
        s.lines[*found] = name + QLatin1Char('=') + text;
        return;
    }
    // New keys follow the section's last non-blank line, so blank lines before the next section stay.
    qsizetype at = s.lines.size();
    // Stopping at 1 keeps the header first. With a header, one key and one blank line, `at` goes
    // from 3 to 2 and the new key lands above the blank.
    while (at > 1 && s.lines.at(at - 1).trimmed().isEmpty())
        --at;
    s.lines.insert(at, key.trimmed() + QLatin1Char('=') + text);
    // Only blank lines were pushed down by the insertion, so the line numbers of the other keys
    // still hold.
    s.keyLines.insert(folded, int(at));
}

bool IniFile::save() {
    if (m_loadFailed)
        return false;
    QByteArray data;
    for (const Section &s : std::as_const(m_sections)) {
        for (const QString &line : s.lines) {
            data += line.toLatin1();
            data += "\r\n";
        }
    }
    const QString dir = QFileInfo(m_path).absolutePath();
    QDir().mkpath(dir);
    // The old file stays in place until commit(), so a failed write does not damage it.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString IniFile::ReadString(const QString &file, const QString &section, const QString &key,
                            const QString &def) {
    return IniFile(file).value(section, key, def);
}

bool IniFile::WriteString(const QString &file, const QString &section, const QString &key,
                          const QString &value) {
    IniFile ini(file);
    ini.setValue(section, key, value);
    return ini.save();
}
