// A drag source of the tests' own, as a file manager is one: a small window
// that, pressed and moved with the first mouse button, drags the files and
// folders named on its command line as file:// URLs (text/uri-list), offering
// to copy them.
//
//   drag_source X Y PATH...
//
// It shows at (X, Y) on the screen and prints "ready CX CY", its centre on
// the screen, once it is painted; after each drag it prints "drag ended
// ACTION", the action the drop target took ("copy") or "ignore".
#include <QApplication>
#include <QDrag>
#include <QList>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWidget>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

class DragSource : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls) : _urls(std::move(urls))
    {
        setWindowTitle(u"Origem do arraste"_s);
        setFixedSize(160, 120);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x30, 0x60, 0x90));
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, u"%1 item(s)"_s.arg(_urls.size()));
        if (!_told) {
            _told = true;
            const QPoint centre = mapToGlobal(rect().center());
            std::printf("ready %d %d\n", centre.x(), centre.y());
            std::fflush(stdout);
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            _pressedAt = event->position().toPoint();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - _pressedAt).manhattanLength() <
                QApplication::startDragDistance())
            return;
        auto* data = new QMimeData;
        data->setUrls(_urls);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("drag ended %s\n", action == Qt::CopyAction ? "copy" : "ignore");
        std::fflush(stdout);
    }

private:
    QList<QUrl> _urls;
    QPoint _pressedAt;
    bool _told = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: drag_source X Y PATH...\n");
        return 2;
    }
    QList<QUrl> urls;
    for (const QString& path : arguments.mid(3))
        urls.append(QUrl::fromLocalFile(path));
    DragSource source(urls);
    source.move(arguments.at(1).toInt(), arguments.at(2).toInt());
    source.show();
    return QApplication::exec();
}
