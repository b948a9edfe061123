/*
 * Works out at each paint which beginning and ending of the text fit the present width and font,
 * and has the style draw those. The stored text stays whole, so a wider label shows more of it
 * again.
 */
#include "station/elidedlabel.h"

#include <QPainter>
#include <QStyle>

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    // Ignored keeps a long text from asking the layout for its full width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString ElidedLabel::shownText() const
{
    const QFontMetrics metrics = fontMetrics();
    const QString whole = text();
    const int width = contentsRect().width();
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    // Three quarters for the ending, with the ellipsis; the beginning has the rest.
    const QString ending = metrics.elidedText(whole, Qt::ElideLeft, width * 3 / 4);
    // One less for the ellipsis in front. With 30 letters and an ending of 20, the loop tries at
    // most 9, so the ellipsis stands for at least one.
    const qsizetype endingLetters = ending.size() - 1;
    QString beginning;
    for (qsizetype letters = 1; letters + endingLetters < whole.size(); ++letters) {
        const QString longer = whole.left(letters);
        if (metrics.horizontalAdvance(longer + ending) > width)
            break;
        beginning = longer;
    }
    return beginning + ending;
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}
