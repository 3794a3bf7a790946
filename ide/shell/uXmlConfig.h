// The XML configuration layout the IDE's settings files share: a key path
// "A/B/C" names nested elements below the root element CONFIG, and each
// value is the Value attribute of its element.
#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

class TXmlConfig {
public:
    // No settings file of ours nests anywhere near this.
    static constexpr int MaxDepth = 512;
    // Replaces the values by those of the text; false (and no values) when
    // it is not well-formed XML with a CONFIG root, or nests deeper than
    // MaxDepth elements.
    bool Parse(const QByteArray& bytes);
    // The file's text, the keys in their order; elements of one parent are
    // written together while consecutive keys share it.
    QByteArray Text() const;

    const QString* Find(const QString& key) const;
    QString Value(const QString& key, const QString& def) const;
    int IntValue(const QString& key, int def) const;
    bool BoolValue(const QString& key, bool def) const;
    // Replaces the value in place, or appends the key.
    void SetValue(const QString& key, const QString& value);
    void SetInt(const QString& key, int value) { SetValue(key, QString::number(value)); }
    void SetBool(const QString& key, bool value) { SetValue(key, value ? "True" : "False"); }

    std::vector<std::pair<QString, QString>> Items;
};
