/*
 * Stores the dock state and the window geometry as Base64 text in a small XML file and reads them
 * back. EnsureLayoutFile puts a file in place when there is none, so a ReadLayoutFile after it
 * finds the program folder's layout if that folder has one.
 */
#include "shell/uDockLayout.h"

#include "shell/IdeServices.h"
#include "shell/JsonReader.h"
#include "shell/UtilsIDE.h"
#include "shell/uProjectManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace uDockLayout {

QString LayoutFile() { return uProjectManager::IdeConfigFolder() + "/layout.xml"; }

void WriteLayoutFile(const QString& file, const TDockLayout& layout) {
    // The document is built in memory first, so WriteFileAtomically gets finished bytes and no
    // half-written XML.
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement("CONFIG");
    xml.writeStartElement("Layout");
    xml.writeAttribute("Version", "1");
    xml.writeTextElement("State", QString::fromLatin1(layout.State.toBase64()));
    xml.writeEndElement();
    xml.writeStartElement("Settings");
    xml.writeTextElement("Geometry", QString::fromLatin1(layout.Geometry.toBase64()));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    QDir().mkpath(QFileInfo(file).path());
    WriteFileAtomically(file, bytes);
}

TDockLayout ReadLayoutFile(const QString& file) {
    TDockLayout layout;
    // A regular file of a settings file's size only: a FIFO would block the start.
    bool exists = false;
    const QByteArray bytes = JsonReader::ReadFile(file, JsonReader::Settings, &exists);
    if (!exists) return layout;
    QXmlStreamReader xml(bytes);
    bool root = false;
    // After the root, State and Geometry are matched by name at whatever depth they stand; the
    // Layout and Settings elements around them are passed over.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (!root) {
            if (xml.name() != u"CONFIG") throw EIdeError("not a layout file");
            root = true;
        } else if (xml.name() == u"State") {
            layout.State = QByteArray::fromBase64(xml.readElementText().toLatin1());
        } else if (xml.name() == u"Geometry") {
            layout.Geometry = QByteArray::fromBase64(xml.readElementText().toLatin1());
        }
    }
    // A parse error also ends the loop, so damage is told apart from a normal end only here.
    // Values read before the damage are dropped with the exception.
    if (xml.hasError()) throw EIdeError(xml.errorString());
    if (!root) throw EIdeError("not a layout file");
    return layout;
}

bool EnsureLayoutFile(const QString& file, const QString& programFolder) {
    if (!QFileInfo::exists(file)) {
        const QString fallback = programFolder + (programFolder.endsWith('/') ? "" : "/") + "layout.xml";
        QDir().mkpath(QFileInfo(file).path());
        if (QFileInfo::exists(fallback)) CopyFileOverwrite(fallback, file);
    }
    // The disk is asked again, so a failed copy and a missing fallback both come out as false.
    return QFileInfo::exists(file);
}

}  // namespace uDockLayout
