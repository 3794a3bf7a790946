/*
 * Turns nested XML into an ordered list of key and value pairs, and back. Parse fills Items from a
 * file's bytes, the lookups and SetValue work on that list by scanning it from the front, and Text
 * writes it out again in list order. Values are kept as text; IntValue and BoolValue convert at
 * the time of asking and fall back to the caller's default. A failed Parse leaves Items empty, so
 * lookups after it give defaults.
 */
#include "shell/uXmlConfig.h"

#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

bool TXmlConfig::Parse(const QByteArray& bytes) {
    Items.clear();
    QXmlStreamReader xml(bytes);
    // The key path below CONFIG, kept as one text cut back at each end tag;
    // a key met again takes its place found through the index.
    QString key;
    // Holds the length key had before each open element, so that an end tag can cut it back: in
    // CONFIG/A/B the pushes are 0, 0 and 1, and the end of B truncates "A/B" to "A".
    std::vector<qsizetype> cuts;
    QHash<QString, size_t> at;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (cuts.empty() && xml.name() != QLatin1String("CONFIG")) {
                Items.clear();
                return false;
            }
            if (int(cuts.size()) >= MaxDepth) {
                Items.clear();
                return false;
            }
            cuts.push_back(key.size());
            if (cuts.size() > 1) {
                if (cuts.size() > 2) key += '/';
                key += xml.name();
                if (xml.attributes().hasAttribute("Value")) {
                    const QString value = xml.attributes().value("Value").toString();
                    const auto found = at.constFind(key);
                    if (found != at.constEnd()) {
                        Items[*found].second = value;
                    } else {
                        at.insert(key, Items.size());
                        Items.emplace_back(key, value);
                    }
                }
            }
            break;
        case QXmlStreamReader::EndElement:
            key.truncate(cuts.back());
            cuts.pop_back();
            break;
        default:
            break;
        }
    }
    // Input that breaks off after some good elements has already filled Items, so the list is
    // emptied here too.
    if (xml.hasError() || !cuts.empty()) {
        Items.clear();
        return false;
    }
    return true;
}

QByteArray TXmlConfig::Text() const {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement("CONFIG");
    QStringList open;
    for (const auto& [key, value] : Items) {
        const QStringList parts = key.split('/');
        const QStringList parents = parts.mid(0, parts.size() - 1);
        // Counts the parents shared with the key before: with A and B open, the key A/C/X keeps A,
        // closes B and opens C.
        qsizetype common = 0;
        while (common < open.size() && common < parents.size() && open[common] == parents[common]) ++common;
        while (open.size() > common) {
            xml.writeEndElement();
            open.removeLast();
        }
        for (qsizetype i = common; i < parents.size(); ++i) {
            xml.writeStartElement(parents[i]);
            open << parents[i];
        }
        xml.writeEmptyElement(parts.last());
        xml.writeAttribute("Value", value);
    }
    while (!open.isEmpty()) {
        xml.writeEndElement();
        open.removeLast();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

const QString* TXmlConfig::Find(const QString& key) const {
    for (const auto& item : Items)
        if (item.first == key) return &item.second;
    return nullptr;
}

QString TXmlConfig::Value(const QString& key, const QString& def) const {
    const QString* v = Find(key);
    return v ? *v : def;
}

int TXmlConfig::IntValue(const QString& key, int def) const {
    const QString* v = Find(key);
    bool ok = false;
    // Text that is no number, or a number beyond the range of int, leaves ok false and gives def,
    // as a missing key does.
    const int n = v ? v->trimmed().toInt(&ok) : 0;
    return ok ? n : def;
}

bool TXmlConfig::BoolValue(const QString& key, bool def) const {
    const QString* v = Find(key);
    if (!v) return def;
    const QString t = v->trimmed();
    if (t.compare("true", Qt::CaseInsensitive) == 0) return true;
    if (t.compare("false", Qt::CaseInsensitive) == 0) return false;
    return def;
}

void TXmlConfig::SetValue(const QString& key, const QString& value) {
    for (auto& item : Items)
        if (item.first == key) {
            item.second = value;
            return;
        }
    Items.emplace_back(key, value);
}
