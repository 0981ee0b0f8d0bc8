#include "Platform/AppKit/NSFilePromiseDrag.h"

#include "Platform/AppKit/NSView.h"
#include "Platform/Foundation/Console.h"

#include <QCoreApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QStandardPaths>
#include <QUrl>

#include <filesystem>
#include <system_error>
#include <utility>

#include <cstdlib>

// What is promised, written at most once, whoever asks first.
struct NSFilePromiseDrag::Promise {
    Writer writer;
    bool written = false;
    QList<QUrl> urls;

    const QList<QUrl>& fulfil()
    {
        if (written)
            return urls;
        written = true;
        std::string folder = promisesFolder();
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // A fresh folder of our own per drag (mode 700): names never clash with earlier drags
        // and no one else can slip a file in.
        std::string pattern = folder + "/drag-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            consolePrintLine("Cannot make a folder for dragged files in " + folder);
            return urls;
        }
        for (const std::string& name : writer(pattern)) {
            // Only plain names: a writer cannot point the drop outside its folder.
            if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
                continue;
            const std::string path = pattern + "/" + name;
            if (std::filesystem::is_regular_file(path, error))
                urls.append(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path))));
        }
        return urls;
    }
};

namespace {

NSFilePromiseDrag::SessionRunner& sessionRunner()
{
    static NSFilePromiseDrag::SessionRunner runner;
    return runner;
}

NSDragOperation operationOfAction(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return NSDragOperationCopy;
    case Qt::MoveAction:
        return NSDragOperationMove;
    case Qt::LinkAction:
        return NSDragOperationLink;
    default:
        return NSDragOperationNone;
    }
}

class PromiseMimeData : public QMimeData {
public:
    PromiseMimeData(std::shared_ptr<NSFilePromiseDrag::Promise> promise, QStringList announced)
        : m_promise(std::move(promise)), m_announced(std::move(announced))
    {
    }

    QStringList formats() const override
    {
        QStringList formats{QStringLiteral("text/uri-list")};
        for (const QString& type : m_announced)
            if (!formats.contains(type))
                formats << type;
        return formats;
    }
    bool hasFormat(const QString& type) const override { return formats().contains(type); }

protected:
    QVariant retrieveData(const QString& type, QMetaType meta) const override
    {
        if (type == QLatin1String("text/uri-list")) {
            QList<QVariant> urls;
            for (const QUrl& url : m_promise->fulfil())
                urls << url;
            return urls;
        }
        return QMimeData::retrieveData(type, meta);
    }

private:
    std::shared_ptr<NSFilePromiseDrag::Promise> m_promise;
    QStringList m_announced;
};

} // namespace

NSFilePromiseDrag::NSFilePromiseDrag(Writer writer, std::vector<std::string> announcedTypes)
    : m_promise(std::make_shared<Promise>()), m_announcedTypes(std::move(announcedTypes))
{
    m_promise->writer = std::move(writer);
}

std::string NSFilePromiseDrag::promisesFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString application = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Kadrix")
                                                                              : QCoreApplication::applicationName();
    return QFile::encodeName(cache + QLatin1Char('/') + application + QStringLiteral("/Dragged files")).toStdString();
}

std::unique_ptr<QMimeData> NSFilePromiseDrag::makeMimeData() const
{
    QStringList announced;
    for (const std::string& type : m_announcedTypes)
        announced << QString::fromStdString(NSDraggingInfo::mimeTypeForPasteboardType(type));
    return std::make_unique<PromiseMimeData>(m_promise, announced);
}

NSDragOperation NSFilePromiseDrag::begin(NSView* source, NSDragOperation allowed)
{
    if (!source)
        return NSDragOperationNone;
    Qt::DropActions actions;
    if (allowed & NSDragOperationCopy)
        actions |= Qt::CopyAction;
    if (allowed & NSDragOperationMove)
        actions |= Qt::MoveAction;
    if (allowed & (NSDragOperationLink | NSDragOperationGeneric))
        actions |= Qt::LinkAction;
    if (!actions)
        actions = Qt::CopyAction;
    auto* drag = new QDrag(source);
    drag->setMimeData(makeMimeData().release());
    if (const SessionRunner runner = sessionRunner()) {
        const NSDragOperation operation = runner(*drag);
        drag->deleteLater();
        return operation;
    }
    return operationOfAction(drag->exec(actions, Qt::CopyAction));
}

NSFilePromiseDrag::SessionRunner NSFilePromiseDrag::setSessionRunner(SessionRunner runner)
{
    return std::exchange(sessionRunner(), std::move(runner));
}
