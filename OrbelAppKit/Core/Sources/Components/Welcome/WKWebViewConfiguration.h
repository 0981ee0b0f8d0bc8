#pragma once

#include "OrbelAppKit/Core/Sources/Components/Welcome/WKUserContentController.h"

#include <memory>

// What a web view is made with: its pages' script message handlers.
struct WKWebViewConfiguration {
    std::shared_ptr<WKUserContentController> userContentController = std::make_shared<WKUserContentController>();
};
