#include "app/main_window.h"

namespace palux {

void MainWindow::OnWriteCsvFile() {}
void MainWindow::OnWriteTlmFile() {}
void MainWindow::OnInfo() {}
void MainWindow::OnScreenshot() {}
void MainWindow::OnPasteChanged() {}
void MainWindow::ResizePicture2() {}

}  // namespace palux
