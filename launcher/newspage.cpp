/*
 * Builds the news panel's static page and loads it into the web view. With every link delegated, a
 * click emits linkClicked instead of loading the link, and the panel keeps showing this page.
 */
#include "launcher/newspage.h"

#include <QUrl>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

// A fixed string with no inputs, so every call returns the same page.
QString newsHtml()
{
    return QStringLiteral(
        "<html><head><meta charset='utf-8'><style>"
        "body{margin:0;background:#101a1b;color:#ead9b8;font:12px Tahoma;}"
        "a{display:block;padding:9px 8px;color:#e4d5b5;text-decoration:none;"
        "border-bottom:1px solid #38433c;}"
        "a:hover{background:#36483e;color:#fff0c0;}"
        "small{float:right;color:#9ca99d;font-size:10px;}"
        "b{color:#d5b879;margin-right:6px;}"
        "p{margin:7px 8px;color:#8c9c91;font-size:10px;}"
        "</style></head><body>"
        "<a href='demo:news1'><small>08/11</small><b>◆</b>Khai mở tính năng Liên Đấu</a>"
        "<a href='demo:news2'><small>08/11</small><b>◆</b>Lịch Công Thành Chiến tuần này</a>"
        "<a href='demo:news3'><small>07/11</small><b>◆</b>Quà tặng tân thủ · Giftcode</a>"
        "<a href='demo:news4'><small>06/11</small><b>◆</b>Hướng dẫn tải và cài đặt</a>"
        "<p>DEMO GIAO DIỆN · Không kết nối máy chủ</p>"
        "</body></html>");
}

void fillNewsPanel(QWebView *webView)
{
    // The page carries its stylesheet inline, so loading it needs nothing beyond this string.
    webView->setHtml(newsHtml(), QUrl());
    // Links only raise a toast; the panel never navigates.
    webView->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    // With both scroll bars off, any content taller than the panel is cut off and cannot be
    // scrolled into view.
    QWebFrame *frame = webView->page()->mainFrame();
    frame->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
    frame->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
}
