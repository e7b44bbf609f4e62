// A small, valid form description that the form layer's tests, with and
// without a toolkit, start from and edit; the comments number its lines,
// which the reader's messages name.
#pragma once

namespace nuvrel::test {

inline constexpr char kGoodForm[] =
    "object Form1: TTestForm\n"     // 1
    "  Caption = 'It''s a test'\n"  // 2
    "  ClientWidth = 100\n"         // 3
    "  ClientHeight = 50\n"         // 4
    "  object Edit1: TEdit\n"       // 5
    "    Left = 4\n"                // 6
    "    Top = 6\n"                 // 7
    "    Width = 40\n"              // 8
    "    Height = 20\n"             // 9
    "    Text = 'a b'\n"            // 10
    "  end\n"                       // 11
    "  object Button1: TButton\n"   // 12
    "    Caption = 'Go'\n"          // 13
    "    OnClick = Button1Click\n"  // 14
    "  end\n"                       // 15
    "  object Memo1: TMemo\n"       // 16
    "    Lines = ('one' 'two')\n"   // 17
    "  end\n"                       // 18
    "end\n";                        // 19

}  // namespace nuvrel::test
