/*
 * Walks the parent chain, starting above `object`, until a combo box turns up.
 */
#include "inside_combo_box.h"

#include <QComboBox>

bool insideComboBox(const QObject* object)
{
    for (const QObject* above = object->parent(); above; above = above->parent())
        if (qobject_cast<const QComboBox*>(above))
            return true;
    return false;
}
