#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <map>
#include <memory>

// One hive's keys and values in memory, and its text form on disk:
//
//   VANTREL REGISTRY 1
//   [Software\\Kelmora\\Vantrel\\Settings]
//   #access=readonly
//   "name"="text"            REG_SZ whose bytes end in exactly one NUL
//   @="text"                 the key's default value
//   "n"=dword:0000002a       REG_DWORD of four bytes
//   "b"=hex(3):61,62,00      any other type or shape, byte for byte
//
// Names match without regard to letter case and keep the case they were
// created with.
namespace registry {

struct Value {
    QByteArray name; // empty: the default value
    quint32 type = 0;
    QByteArray data;
};

// The longest key name and the deepest path the registry accepts.
constexpr int MaxKeyNameLength = 255;
constexpr int MaxKeyDepth = 512;

// A value name as compared: ASCII letters folded, every other byte as it is.
QByteArray foldValueName(const QByteArray &name);

struct Key {
    QString name;
    bool readOnly = false;
    QList<Value> values;
    QHash<QByteArray, qsizetype> valueIndex;         // folded name -> position in values
    std::map<QString, std::unique_ptr<Key>> subkeys; // by lower-case name

    Key *child(const QString &childName) const;
    Key *addChild(const QString &childName);
    bool removeChild(const QString &childName);
    Value *findValue(const QByteArray &valueName);
    void setValue(const QByteArray &valueName, quint32 type, const QByteArray &data);
    bool removeValue(const QByteArray &valueName);
};

QString foldKey(const QString &name);

// Splits "A\B\\C" into its non-empty parts.
QStringList splitPath(const QString &path);

QByteArray serialize(const Key &root);
// Parses a hive's text; on error returns nullptr and sets errorLine/errorText.
std::unique_ptr<Key> parse(const QByteArray &text, int *errorLine, QString *errorText);

} // namespace registry
