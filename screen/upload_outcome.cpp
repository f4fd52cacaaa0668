/*
 * Turns how one file's upload ended into the result lines, flags and cause that the batch acts on.
 * A reply from the phone goes through delivered(), a wait the user gave up through unconfirmed(),
 * and an exception through of(), which rethrows it to choose a row by its type. Rows that end the
 * batch start from stop(), and rows that let it go on from next().
 */
#include "upload_outcome.h"

#include "failures.h"
#include "outside_text.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString separator = u" · "_s;
// Carries its own " · " because it is joined straight to the name; texts without one need
// `separator` between.
const QString cancelledLine = u" · Envio cancelado."_s;
const QString unreachableLine =
    u" · O computador não conseguiu acessar o Android pela rede local."_s;
const QString oneRemaining = u"1 arquivo restante não enviado."_s;
const QString manyRemaining = u" arquivos restantes não enviados."_s;
const QString connectionBroken = u"Conexão interrompida."_s;
const QString sendFailed = u"Falha no envio."_s;
const QString noConfirmation = u" · Sem confirmação do Android."_s;

// The file was never sent, and the batch stops.
UploadOutcome stop(QStringList lines)
{
    return UploadOutcome{.lines = std::move(lines),
                         .sent = false,
                         .stopsBatch = true,
                         .failed = false,
                         .cause = {},
                         .refusedByDestination = false};
}

// The file failed on its own line; the batch goes on.
UploadOutcome next(QString line, QString cause = {})
{
    return UploadOutcome{.lines = {std::move(line)},
                         .sent = false,
                         .stopsBatch = false,
                         .failed = true,
                         .cause = std::move(cause),
                         .refusedByDestination = false};
}

} // namespace

UploadOutcome UploadOutcome::delivered(const QString& name, const QString& reply)
{
    // An empty reply still gives a line, such as "d.mp3 · ".
    return UploadOutcome{.lines = {outsideText(name) + separator + outsideText(reply)},
                         .sent = true,
                         .stopsBatch = false,
                         .failed = false,
                         .cause = {},
                         .refusedByDestination = false};
}

UploadOutcome UploadOutcome::unconfirmed(const QString& name)
{
    UploadOutcome outcome = stop({outsideText(name) + noConfirmation});
    // stop() leaves `failed` false, but this file was tried. The second flag makes worthRetrying()
    // false and mark() Unconfirmed.
    outcome.failed = true;
    outcome.unconfirmedByPhone = true;
    return outcome;
}

std::optional<UploadOutcome> UploadOutcome::of(const std::exception_ptr& failure,
                                               const QString& fileName, qsizetype remaining)
{
    const QString name = outsideText(fileName);
    // The first matching row decides, so the order of the catch clauses is
    // the order of the table.
    try {
        // `failure` must hold an exception: rethrowing a null pointer is undefined.
        std::rethrow_exception(failure);
    } catch (const UploadCancelled&) {
        return stop({name + cancelledLine});
    } catch (const UploadConnectionFailed&) {
        QStringList lines = {name + unreachableLine};
        // With a.mp3 failing as the first of three, `remaining` is 2 and the line counts 2 files;
        // on the last file it is 0 and no second line is added.
        if (remaining == 1)
            lines.append(oneRemaining);
        else if (remaining > 1)
            lines.append(QString::number(remaining) + manyRemaining);
        UploadOutcome outcome = stop(std::move(lines));
        outcome.failed = true;
        return outcome;
    } catch (const StateError& error) {
        // The message stands alone, without the file's name.
        return stop({error.message()});
    } catch (const HttpError& error) {
        // The phone's own words, or ours when it gave none.
        return next(name + separator + outsideText(error.message()));
    } catch (const FormatError& error) {
        return next(name + separator + error.message());
    } catch (const SocketError& error) {
        return next(name + separator + connectionBroken, error.message());
    } catch (const ExpectedFailure& error) {
        // Kept behind the specific types: any of them that derives from this one would otherwise
        // lose its own text.
        return next(name + separator + sendFailed, error.message());
    } catch (...) {
        // The caller still holds `failure`, so it can rethrow it unchanged.
        return std::nullopt;
    }
}
