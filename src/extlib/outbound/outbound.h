// The outbound library: binkd's BinkleyTerm Style Outbound seen as nodes and their items.
//
//   Out           the outbound of the own domain (Rescan, First/Next, GetNode, ReadNode,
//                 WriteNode, SetBusy)
//   OutNode       one node and its items (SetCurrent, GetFile, PutFile, RemoveFile, AddFile)
//   OutboundFile  one item; its public member flavour may be changed and put back
//   OutIterator   First/Next over the nodes of an Out or the items of an OutNode
//
// Numbers. Flavours: 1 direct, 2 crash, 3 normal, 4 hold, 5 immediate. Item types: 1 get,
// 2 send, 4 poll. OutboundFile(name, type, flavour, 2, 0, 0): the 2 is what happens to a file
// once it is sent (0 delete "^", 1 truncate "#", 2 leave it alone), the zeros are the size in
// bytes and the time as far as known, none yet for a new item.
//
// Items on disk. For a node NNNNnnnn (point: NNNNnnnn.pnt/0000PPPP) of the outbound:
//   send  a line of a flow file ?lo (i c d f h); kind "echo" when the file is an echomail
//         bundle (*.mo? ... *.su?, *.pkt), else "send"
//   mail  a netmail packet ?ut (i c d o h), one item per packet
//   poll  a flow file with nothing left to send (empty, or only "~" lines)
//   get   a line of the node's .req; it has no flavour of its own: it goes out with the most
//         urgent session the node's flow files and packets cause, and shows that flavour
//         (hold when there is none). Writing a get makes sure a flow file of its flavour
//         exists, since binkd never calls for a .req alone.
// Items are listed packets first, then flow files in call order (each with its lines, or its
// poll), then requests.
// Directories. binkd writes and its sessions read only lower-case names (139c0002.pnt,
// outb.003); other software may leave 139C0002.PNT, outb.3, or outb.<own zone>, which binkd's
// scan finds or skips but never sends from. Every spelling is read and the node listed once;
// such items report Elsewhere(), and a write moves what is kept into binkd's directory. A flow
// file or .req that cannot be read is one item whose Problem() tells why. A request's password
// ("name !secret") is shown as "!***".
//
// Node line (OutNode::GetLine), at most 79 characters, ten comma-separated non-empty fields:
//   Address  "zone:net/node" or "zone:net/node.point", without the domain
//   Files    items other than polls, decimal ("0" for a node with only polls or no items)
//   Size     bytes of the files to send and packets: up to 99999 in bytes ("0", "2048"), then
//            rounded up with a unit: "98K", "1234K", "17M", "3G"
//   Try      "busy" while a .bsy or .csy exists, else "hold" while binkd's .hld lies in the
//            future, else the calls that failed in a row by binkd's .try ("0" without one)
//   Age      since the oldest of the node's outbound files was written: "0m".."59m",
//            "1h".."47h", "2d".."9999d" ("-" for a node without items)
//   P M X A R  polls, netmail, files, echomail, requests: the letter followed by the digit of
//            the most urgent flavour among those items ("P2"), or by a space when there are none
// Example: "2:5020/2,3,12K,0,5m,P ,M3,X2,A ,R2"
//
// Item line (OutboundFile::GetLine), at most 511 characters, four comma-separated non-empty
// fields (headings Filename, Size, What, After):
//   Filename  the file to send as its flow line names it, the packet's or the poll's flow
//             file's full path, or the requested name (a get); a path too long for the line
//             keeps its end behind "..."
//   Size      as in the node line; "-" for a file to send that is missing, a get or a poll
//   What      the flavour digit "1".."5" then the kind: "send", "echo", "mail", "get", "poll"
//   After     for a file to send: "delete", "truncate" or "leave"; a packet: "delete";
//             a get or a poll: "-"
// Commas and control characters inside a name are shown as "?".
// Example: "/var/spool/ftn/files/nodelist.zip,1234K,2send,leave"
#pragma once

#include "outbound/out.h"
#include "outbound/out_iterator.h"
#include "outbound/out_node.h"
#include "outbound/outbound_file.h"
