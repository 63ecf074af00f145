# SPDX-License-Identifier: GPL-3.0-or-later
# The local auction site's own tests; included from tests/CMakeLists.txt.
add_executable(tst_auctionsite ${CMAKE_CURRENT_LIST_DIR}/tst_auctionsite.cpp)
set_target_properties(tst_auctionsite PROPERTIES AUTOMOC ON)
target_link_libraries(tst_auctionsite PRIVATE auction_site_lib Qt6::Test Qt6::Network project_options)
add_test(NAME tst_auctionsite COMMAND tst_auctionsite)
set_tests_properties(tst_auctionsite PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
