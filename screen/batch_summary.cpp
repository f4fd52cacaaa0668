/*
 * Words a batch's end as a title and one sentence, in which the failed and unsent counts appear
 * only when above zero.
 */
#include "batch_summary.h"

#include "outside_text.h"

using namespace Qt::Literals::StringLiterals;

QString BatchSummary::title() const
{
    return cancelledByUser ? u"Envio cancelado"_s : u"Envio concluído"_s;
}

QString BatchSummary::body() const
{
    // With sent 0, failed 0 and notSent 2, this gives "Nenhum arquivo enviado para", the library,
    // then "; 2 não enviados."
    QString text;
    if (sent == 0)
        text = u"Nenhum arquivo enviado"_s;
    else if (sent == 1)
        text = u"1 arquivo enviado"_s;
    else
        text = QString::number(sent) + u" arquivos enviados"_s;
    text += u" para "_s + outsideText(library);
    // "com falha" reads the same for one file and for many.
    if (failed > 0)
        text += u"; "_s + QString::number(failed) + u" com falha"_s;
    if (notSent == 1)
        text += u"; 1 não enviado"_s;
    else if (notSent > 1)
        text += u"; "_s + QString::number(notSent) + u" não enviados"_s;
    return text + u'.';
}
