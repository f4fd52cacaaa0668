/*
 * Applies the shared look and behaviour to a list widget: row painting goes to a DividerDelegate,
 * and the colours come from the dark theme. It changes the list in place and keeps nothing itself.
 */
#include "line_list.h"

#include "divider_delegate.h"
#include "theme.h"
#include "view_style.h"

#include <QListWidget>

using namespace Qt::Literals::StringLiterals;

void setUpLineList(QListWidget& list)
{
    const Theme& theme = Theme::dark();
    // The view does not own its delegate; giving the list as the delegate's parent frees it with
    // the list.
    list.setItemDelegate(new DividerDelegate(theme.outlineVariant, &list));
    list.setSelectionMode(QAbstractItemView::NoSelection);
    list.setFocusPolicy(Qt::NoFocus);
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setFont(sizedFont(list.font(), bodySize));
    list.setStyleSheet(
        uR"(QListWidget { background: %1; color: %2; border: none; border-radius: 16px;
                          padding: 4px 0; }
            QScrollBar:vertical { background: transparent; width: 8px; margin: 8px 2px; }
            QScrollBar::handle:vertical { background: %3; border-radius: 2px; min-height: 24px; }
            QScrollBar::add-line, QScrollBar::sub-line { height: 0; }
            QScrollBar::add-page, QScrollBar::sub-page { background: transparent; })"_s.arg(
            cssColour(theme.surfaceContainer), cssColour(theme.onSurface),
            cssColour(theme.outlineVariant)));
}
