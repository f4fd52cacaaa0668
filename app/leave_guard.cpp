/*
 * Filters the window's close events: while a batch runs, a close is refused and a message box asks
 * instead. Choosing to leave sets a flag and queues a second close, which the filter then lets
 * through. A timer polls while the box is open and closes it once the batch is over.
 */
#include "leave_guard.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

LeaveGuard::LeaveGuard(QWidget* window, std::function<bool()> running)
    : QObject(window), _window(window), _running(std::move(running))
{
    window->installEventFilter(this);
    _batchCheck.setInterval(batchCheckMs);
    connect(&_batchCheck, &QTimer::timeout, this, [this] {
        // The box deletes itself on closing, which clears this pointer, so a later tick stops the
        // timer whichever way the question was answered.
        if (!_asking) {
            _batchCheck.stop();
        } else if (!_running() && !_leaving) {
            _batchCheck.stop();
            _asking->close();
        }
    });
}

const QString& LeaveGuard::question()
{
    static const QString text = u"Um envio está em andamento."_s;
    return text;
}

const QString& LeaveGuard::leaveLabel()
{
    static const QString text = u"Sair e cancelar"_s;
    return text;
}

const QString& LeaveGuard::stayLabel()
{
    static const QString text = u"Continuar enviando"_s;
    return text;
}

bool LeaveGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != _window || event->type() != QEvent::Close || _leaving || !_running())
        return QObject::eventFilter(watched, event);
    event->ignore();
    _ask();
    return true;
}

void LeaveGuard::_ask()
{
    // A second close while the question shows brings it forward rather than stacking another.
    if (_asking) {
        _asking->raise();
        _asking->activateWindow();
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, _window->windowTitle(), question(),
                                QMessageBox::NoButton, _window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPushButton* leave = box->addButton(leaveLabel(), QMessageBox::DestructiveRole);
    QPushButton* stay = box->addButton(stayLabel(), QMessageBox::RejectRole);
    leave->setAccessibleName(leaveLabel());
    stay->setAccessibleName(stayLabel());
    // Staying is the safe answer: Enter and Escape both keep the batch going.
    box->setDefaultButton(stay);
    box->setEscapeButton(stay);
    _asking = box;
    _batchCheck.start();
    connect(leave, &QPushButton::clicked, this, [this] {
        // Set before the queued close, or the filter would hold that close back and ask again
        // while the batch runs.
        _leaving = true;
        // After the box has gone: closing the window from inside its own
        // button's click would delete the box under the click.
        QMetaObject::invokeMethod(_window, &QWidget::close, Qt::QueuedConnection);
    });
    box->open();
}
