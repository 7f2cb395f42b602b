#ifndef REVIEWMODE_H
#define REVIEWMODE_H

class QWidget;

// Arms the self-review when the program was started with --kavrin-review:
// the window becomes invisible but still renders, lets clicks through to
// whatever is under it, and the review object is created as soon as events
// are processed.
void enableReviewMode(QWidget *window);

#endif // REVIEWMODE_H
