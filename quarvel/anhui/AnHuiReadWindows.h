#pragma once

#include "AnHuiReadScreen.h"

// The ten Anhui reading windows, each a declaration of data for CAnHuiReadScreen.
namespace quarvel {

namespace anhui {
extern const ReadWindow kYouGongWindow;            // 有功信息
extern const ReadWindow kWuGongWindow;             // 无功信息
extern const ReadWindow kZuiDaXuLiangWindow;       // 最大需量信息
extern const ReadWindow kDuanXiangWindow;          // 断相信息
extern const ReadWindow kDuanLiuWindow;            // 断流信息
extern const ReadWindow kDianLiangQingLingWindow;  // 电量清零记录
extern const ReadWindow kRiShiDuanWindow;          // 日时段费率表切换电量记录
extern const ReadWindow kXuLiangQingLingWindow;    // 最大需量清零记录
extern const ReadWindow kDianYaWindow;             // 电压信息
extern const ReadWindow kSunShiLiangWindow;        // 电力瞬时量
}  // namespace anhui

#define QUARVEL_ANHUI_READ_SCREEN(Class, Window)            \
    class Class final : public anhui::CAnHuiReadScreen {    \
    public:                                                 \
        Class() : anhui::CAnHuiReadScreen(anhui::Window) {} \
    };

// Active and reactive energy, singles and monthly blocks.
QUARVEL_ANHUI_READ_SCREEN(CAnHuiYouGongXingXi, kYouGongWindow)
QUARVEL_ANHUI_READ_SCREEN(CAnHuiWuGongXingXi, kWuGongWindow)
// Maximum demand and its times, singles and monthly blocks.
QUARVEL_ANHUI_READ_SCREEN(CAnHuiZuiDaXuLiangXingXi, kZuiDaXuLiangWindow)
// Event records.
QUARVEL_ANHUI_READ_SCREEN(CAnHuiDuanXiangXingXi, kDuanXiangWindow)
QUARVEL_ANHUI_READ_SCREEN(CAnHuiDuanLiuXingXi, kDuanLiuWindow)
QUARVEL_ANHUI_READ_SCREEN(CAnHuiDianLiangQingLingJiLu, kDianLiangQingLingWindow)
QUARVEL_ANHUI_READ_SCREEN(CAnHuiRiShiDuanFeiLvDianLiang, kRiShiDuanWindow)
QUARVEL_ANHUI_READ_SCREEN(CAnHuiZuiDaXuLiangQingLingJiLv, kXuLiangQingLingWindow)
// Voltage statistics and instantaneous values.
QUARVEL_ANHUI_READ_SCREEN(CAnHuiDianYaXingXi, kDianYaWindow)
QUARVEL_ANHUI_READ_SCREEN(CAnHuiDianLiSunShiLiang, kSunShiLiangWindow)

#undef QUARVEL_ANHUI_READ_SCREEN

}  // namespace quarvel
