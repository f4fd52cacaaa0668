#pragma once

#include <QWidget>

class QLabel;

// The send screen's widget tree, made once. SendPageState::build() applies
// the whole state to it; nothing else changes these widgets.
class SendPageView : public QWidget {
    Q_OBJECT
public:
    explicit SendPageView(QWidget* parent = nullptr);

    // Placeholder until the full screen lands.
    QLabel* name = nullptr;
    QLabel* status = nullptr;
};
