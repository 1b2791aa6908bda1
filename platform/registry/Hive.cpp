/*
 * Turns a tree of registry keys into a line-based text and back. Each Key owns its subkeys under a
 * lowercased name and keeps its values in a list, with valueIndex mapping each folded value name
 * to its position in that list. serialize writes a header line, then for every key below the root
 * a bracketed backslash path, an optional read-only marker and one line per value. parse reads
 * that text back line by line into a new tree, and on the first bad line it returns null and
 * reports the line number and reason. appendEscaped and readQuoted are inverses, so names and text
 * survive the round trip.
 */
#include "platform/registry/Hive.h"

#include <QStringList>

#include <functional>

namespace registry {

namespace {

// Expected as the first line; parse compares it against that line after trimming.
constexpr const char *kHeader = "VANTREL REGISTRY 1";

// Escapes backslash, quote, newline, carriage return and tab by letter, and other control bytes
// and DEL as \x with two lowercase hex digits. Bytes from 0x80 up pass unchanged, so UTF-8 text
// stays readable.
void appendEscaped(QByteArray &out, const QByteArray &bytes)
{
    static const char hex[] = "0123456789abcdef";
    for (char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // For example, byte 0x1b becomes the four characters \x1b.
            if (c < 0x20 || c == 0x7f) {
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += ch;
            }
        }
    }
}

// Reads a quoted text starting at pos (which holds the opening quote); on
// success pos is past the closing quote.
bool readQuoted(const QByteArray &line, int &pos, QByteArray &out)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    ++pos;
    out.clear();
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == '"')
            return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the line's last character cannot be completed, so the text is rejected.
        if (pos >= line.size())
            return false;
        const char e = line[pos++];
        switch (e) {
        case '\\':
            out += '\\';
            break;
        case '"':
            out += '"';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x': {
            // \x needs two more characters, both hex digits; "\x4g" fails.
            if (pos + 2 > line.size())
                return false;
            bool ok = false;
            const int v = line.mid(pos, 2).toInt(&ok, 16);
            if (!ok)
                return false;
            out += static_cast<char>(v);
            pos += 2;
            break;
        }
        default:
            return false;
        }
    }
    // The line ended before a closing quote.
    return false;
}

// True for type 1 data holding exactly one NUL, at its end. Such data is written as quoted text
// without that NUL and parse appends it again; any other type 1 data (empty, unterminated, inner
// NUL) is written in hex form.
bool isPlainString(quint32 type, const QByteArray &data)
{
    return type == 1 && !data.isEmpty() && data.endsWith('\0') && data.indexOf('\0') == data.size() - 1;
}

} // namespace

// Uses Qt's Unicode lowercasing, whereas foldValueName below lowercases only ASCII A-Z.
QString foldKey(const QString &name) { return name.toLower(); }

QByteArray foldValueName(const QByteArray &name)
{
    QByteArray folded = name;
    for (char &ch : folded)
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    return folded;
}

// Empty parts are skipped, so "a\\\\b" and "\\a\\b\\" give the same parts as "a\\b".
QStringList splitPath(const QString &path) { return path.split('\\', Qt::SkipEmptyParts); }

Key *Key::child(const QString &childName) const
{
    auto it = subkeys.find(foldKey(childName));
    return it == subkeys.end() ? nullptr : it->second.get();
}

// A name matching an existing child apart from case returns that child, which keeps the spelling
// it was first added with.
Key *Key::addChild(const QString &childName)
{
    if (Key *existing = child(childName))
        return existing;
    auto key = std::make_unique<Key>();
    key->name = childName;
    Key *raw = key.get();
    subkeys.emplace(foldKey(childName), std::move(key));
    return raw;
}

bool Key::removeChild(const QString &childName) { return subkeys.erase(foldKey(childName)) > 0; }

Value *Key::findValue(const QByteArray &valueName)
{
    auto it = valueIndex.constFind(foldValueName(valueName));
    return it == valueIndex.constEnd() ? nullptr : &values[it.value()];
}

// Overwriting keeps the value's first spelling and position; a new value goes to the end, with its
// position recorded in valueIndex.
void Key::setValue(const QByteArray &valueName, quint32 type, const QByteArray &data)
{
    if (Value *v = findValue(valueName)) {
        v->type = type;
        v->data = data;
        return;
    }
    valueIndex.insert(foldValueName(valueName), values.size());
    values.append(Value{valueName, type, data});
}

bool Key::removeValue(const QByteArray &valueName)
{
    auto it = valueIndex.find(foldValueName(valueName));
    if (it == valueIndex.end())
        return false;
    // Later values shift down one place, so each index above the removed one is decremented: with
    // a, b, c at 0, 1, 2, removing b moves c from 2 to 1.
    const qsizetype at = it.value();
    valueIndex.erase(it);
    values.removeAt(at);
    for (auto &position : valueIndex)
        if (position > at)
            --position;
    return true;
}

QByteArray serialize(const Key &root)
{
    QByteArray out = QByteArray(kHeader) + "\n";
    // Recursive: the root has an empty path, so it writes no section of its own, only its subkeys.
    std::function<void(const Key &, const QByteArray &)> write = [&](const Key &key, const QByteArray &path) {
        if (!path.isEmpty()) {
            out += "\n[";
            appendEscaped(out, path);
            out += "]\n";
            if (key.readOnly)
                out += "#access=readonly\n";
            for (const Value &v : key.values) {
                // An empty value name is written as @; parse reads @ back as the empty name and
                // rejects an empty quoted name.
                if (v.name.isEmpty()) {
                    out += '@';
                } else {
                    out += '"';
                    appendEscaped(out, v.name);
                    out += '"';
                }
                out += '=';
                if (isPlainString(v.type, v.data)) {
                    out += '"';
                    appendEscaped(out, v.data.left(v.data.size() - 1));
                    out += '"';
                } else if (v.type == 4 && v.data.size() == 4) {
                    const quint32 n = quint32(quint8(v.data[0])) | quint32(quint8(v.data[1])) << 8 |
                                      quint32(quint8(v.data[2])) << 16 | quint32(quint8(v.data[3])) << 24;
                    out += "dword:" + QByteArray::number(n, 16).rightJustified(8, '0');
                } else {
                    // The type in hex, then each byte as two hex digits separated by commas, e.g.
                    // hex(3):0a,ff; empty data gives hex(3): with nothing after it.
                    out += "hex(" + QByteArray::number(v.type, 16) + "):" + v.data.toHex(',');
                }
                out += '\n';
            }
        }
        for (const auto &[folded, child] : key.subkeys) {
            const QByteArray childPath = path.isEmpty() ? child->name.toUtf8() : path + '\\' + child->name.toUtf8();
            write(*child, childPath);
        }
    };
    write(root, QByteArray());
    return out;
}

std::unique_ptr<Key> parse(const QByteArray &text, int *errorLine, QString *errorText)
{
    auto root = std::make_unique<Key>();
    // Splitting on \n alone works for CRLF text too, because each line's trailing \r is chopped
    // below.
    const QList<QByteArray> lines = text.split('\n');
    auto fail = [&](int line, const QString &message) -> std::unique_ptr<Key> {
        if (errorLine)
            *errorLine = line;
        if (errorText)
            *errorText = message;
        return nullptr;
    };
    if (lines.isEmpty() || lines.first().trimmed() != kHeader)
        return fail(1, QStringLiteral("missing header line \"%1\"").arg(QLatin1String(kHeader)));
    Key *current = nullptr;
    for (int i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(';'))
            continue;
        const int lineNo = i + 1;
        if (line.startsWith('[')) {
            if (!line.endsWith(']'))
                return fail(lineNo, QStringLiteral("unterminated key line"));
            // Wrapping the bracket contents in quotes lets readQuoted apply the same escapes. The
            // position check rejects an unescaped quote inside, as in [a"b], where reading stops
            // early.
            QByteArray quoted = '"' + line.mid(1, line.size() - 2) + '"';
            QByteArray path;
            int pos = 0;
            if (!readQuoted(quoted, pos, path) || pos != quoted.size())
                return fail(lineNo, QStringLiteral("bad key name"));
            const QStringList parts = splitPath(QString::fromUtf8(path));
            if (parts.isEmpty())
                return fail(lineNo, QStringLiteral("empty key name"));
            // Depth and name length are checked before any key is created.
            if (parts.size() > MaxKeyDepth)
                return fail(lineNo, QStringLiteral("key nested too deeply"));
            for (const QString &part : parts)
                if (part.size() > MaxKeyNameLength)
                    return fail(lineNo, QStringLiteral("key name too long"));
            // Each section starts again at the root and creates only the keys that are missing, so
            // a repeated section adds to the same key.
            current = root.get();
            for (const QString &part : parts)
                current = current->addChild(part);
            continue;
        }
        if (!current)
            return fail(lineNo, QStringLiteral("value outside any key"));
        // Any other line starting with # is ignored.
        if (line.startsWith('#')) {
            if (line == "#access=readonly")
                current->readOnly = true;
            continue;
        }
        QByteArray name;
        int pos = 0;
        if (line.startsWith('@')) {
            pos = 1;
        } else if (!readQuoted(line, pos, name) || name.isEmpty()) {
            return fail(lineNo, QStringLiteral("bad value name"));
        }
        if (pos >= line.size() || line[pos] != '=')
            return fail(lineNo, QStringLiteral("missing '=' after the value name"));
        ++pos;
        const QByteArray rest = line.mid(pos);
        if (rest.startsWith('"')) {
            QByteArray data;
            int p = 0;
            if (!readQuoted(rest, p, data) || p != rest.size())
                return fail(lineNo, QStringLiteral("bad text value"));
            // The NUL added here makes the value pass isPlainString when it is written again.
            current->setValue(name, 1, data + '\0');
        } else if (rest.startsWith("dword:")) {
            bool ok = false;
            const QByteArray digits = rest.mid(6);
            const quint32 n = digits.toUInt(&ok, 16);
            // Exactly eight hex digits are required, matching what serialize writes.
            if (!ok || digits.size() != 8)
                return fail(lineNo, QStringLiteral("bad dword value"));
            QByteArray data(4, '\0');
            for (int b = 0; b < 4; ++b)
                data[b] = static_cast<char>((n >> (8 * b)) & 0xff);
            current->setValue(name, 4, data);
        } else if (rest.startsWith("hex(")) {
            const int close = rest.indexOf("):");
            bool ok = false;
            // When "):" is missing, close is -1, ok stays false and the line fails; close > 4 also
            // rejects an empty type.
            const quint32 type = close > 4 ? rest.mid(4, close - 4).toUInt(&ok, 16) : 0;
            if (!ok)
                return fail(lineNo, QStringLiteral("bad value type"));
            const QByteArray hex = rest.mid(close + 2);
            QByteArray data;
            if (!hex.isEmpty()) {
                for (const QByteArray &byte : hex.split(',')) {
                    bool okByte = false;
                    const int v = byte.toInt(&okByte, 16);
                    // Each byte must be exactly two hex digits, so "a" or "0ab" fails.
                    if (!okByte || byte.size() != 2)
                        return fail(lineNo, QStringLiteral("bad hex byte"));
                    data += static_cast<char>(v);
                }
            }
            current->setValue(name, type, data);
        } else {
            return fail(lineNo, QStringLiteral("unknown value form"));
        }
    }
    // On success errorLine and errorText are left untouched.
    return root;
}

} // namespace registry
