// The node viewer over an outbound in a temporary directory, beside the loaded main dialog.
// The viewer runs its own modal loop, so a test hands the steps it takes inside the viewer to
// InViewer, which runs them from that loop and closes the viewer afterwards if they did not.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "outbound/node_viewer.h"
#include "pm/pm.h"
#include "support/temp_dir.h"
#include "support/window_probes.h"

class ViewerTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The configuration's extra lines (fonts, ...) for orvex.cfg, before SetUp writes it.
  virtual std::string ExtraConfig() const { return ""; }

  // OpenNodeViewer(address), with steps run inside the viewer's loop; returns when the viewer
  // has closed. False when the steps never ran.
  bool InViewer(const std::string& address, const std::function<void()>& steps);

  // Files under the outbound: relative path → content and modification time.
  struct FileState {
    std::string content;
    std::filesystem::file_time_type written;
    bool operator==(const FileState&) const = default;
  };
  std::map<std::string, FileState> Outbound() const;

  std::filesystem::path OutboundPath() const { return dir / "outb"; }
  std::string OutPath(const std::string& name) const { return (OutboundPath() / name).string(); }
  bool OutExists(const std::string& name) const { return std::filesystem::exists(OutboundPath() / name); }
  std::string OutRead(const std::string& name) const { return dir.Read("outb/" + name); }
  void OutWrite(const std::string& name, const std::string& text) const { dir.Write("outb/" + name, text); }
  // A file to send under files/, its absolute path.
  std::string DataFile(const std::string& name, const std::string& text = "data\n") const {
    return dir.Write("files/" + name, text).string();
  }

  // The item lines of a node as the outbound holds them now.
  std::vector<std::string> ItemLines(const std::string& address) const;

  // The rescan flag file: one path for the whole run, since it is read once.
  static std::filesystem::path FlagFile();

 public:
  // The open viewer and its controls.
  static HWND Viewer() { return NodeViewerWindow; }
  static HWND Control(USHORT id) { return WinWindowFromID(NodeViewerWindow, id); }
  static std::vector<std::string> Rows();
  static SHORT Selection();
  static void Select(int row);
  static void Click(USHORT id);
  static std::string Status() { return WindowText(Control(5555)); }
  static std::string MainStatus();
  // Lines of the main dialog's outbound list.
  static std::vector<std::string> MainLines();
  // Whether the outbound list of this build fills list 101 (it may still be a stand-in).
  bool OutboundListFills();

 protected:
  TempDir dir;
  std::string ownPid;
};

// An item line from its four fields: Filename, Size, What, After.
std::string ItemLine(const std::string& path, const std::string& size, const std::string& what,
                     const std::string& after);
