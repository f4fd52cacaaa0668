#pragma once

#include <QFileDialog>
#include <QPointer>

class QMessageBox;

// Qt's file dialog, made to answer with every name the user picked. When
// names are typed after clicked ones in the name field, Qt's dialog answers
// with the rows it has selected for them: a name that its filter hides has
// no row and is left out, and Qt 6.4 loses a clicked row along with it. The
// application passes the answer on as it is, so those files would get no
// line at all. The name field holds every name, clicked or typed, in the
// user's order, so that is what this dialog answers with; a name that names
// no file keeps the dialog open with Qt's own "not found" message.
class GuardedFileDialog : public QFileDialog {
public:
    explicit GuardedFileDialog(QWidget* parent);

    // The files of the last accepted pick, in the name field's order.
    QStringList picked() const { return _picked; }

    // Ready for the next pick: no row selected, an empty name field, no
    // answer and no message left over from the last pick.
    void reset();

    // The names in the name field's text, read as Qt's dialog reads them:
    // several names each between double quotes, else the whole text.
    static QStringList typedNames(const QString& text);

    void accept() override;
    // Closes the name field's completion list too: it is a window of its
    // own, and would stay on screen under a dialog that hides rather than
    // goes.
    void done(int result) override;

private:
    void _tell(const QString& text);

    QStringList _picked;
    QPointer<QMessageBox> _message;
};
