#ifndef NEWSPAGE_H
#define NEWSPAGE_H

#include <QString>

class QWebView;

// The news panel's page: four "demo:" links and a closing note.
QString newsHtml();

// Loads the page into the panel and hands every link click to the program,
// which answers with a toast; the panel itself never navigates or scrolls.
void fillNewsPanel(QWebView *webView);

#endif // NEWSPAGE_H
