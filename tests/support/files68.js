// Fixtures of the files module's tests: PDFs written here with a page label of text on each page
// (their pages tell which file and place they came from), saved parcels read back.
const fs = require("node:fs");
const path = require("node:path");

// A PDF of `pages` A4 pages, page i saying `${label} ${i + 1}` in Helvetica.
function pdfOf(pages, label = "P") {
  const objects = [];
  const kids = [];
  objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  objects[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  for (let i = 0; i < pages; i++) {
    const page = 4 + i * 2;
    const text = `BT /F1 36 Tf 72 700 Td (${label} ${i + 1}) Tj ET`;
    objects[page] = `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents ${page + 1} 0 R >>`;
    objects[page + 1] = `<< /Length ${text.length} >>\nstream\n${text}\nendstream`;
    kids.push(`${page} 0 R`);
  }
  objects[2] = `<< /Type /Pages /Kids [${kids.join(" ")}] /Count ${pages} >>`;
  let out = "%PDF-1.4\n";
  const offsets = [];
  for (let n = 1; n < objects.length; n++) {
    offsets[n] = out.length;
    out += `${n} 0 obj\n${objects[n]}\nendobj\n`;
  }
  const xref = out.length;
  out += `xref\n0 ${objects.length}\n0000000000 65535 f \n`;
  for (let n = 1; n < objects.length; n++) out += `${String(offsets[n]).padStart(10, "0")} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, "latin1");
}

// The files the page saved through save_parcel, written into `dir` under their names.
async function savedFiles(page, dir) {
  const parcels = await page.evaluate(() => window.__calls.filter((c) => c.name === "save_parcel").map((c) => c.args));
  return parcels.map(({ name, data }) => {
    const file = path.join(dir, name);
    fs.writeFileSync(file, Buffer.from(data, "base64"));
    return file;
  });
}

module.exports = { pdfOf, savedFiles };

// A JPEG with an EXIF block whose Orientation says how the camera was held (6: turned right).
function withOrientation(jpeg, orientation) {
  const tiff = Buffer.alloc(26);
  tiff.write("MM", 0, "latin1");
  tiff.writeUInt16BE(42, 2);
  tiff.writeUInt32BE(8, 4);
  tiff.writeUInt16BE(1, 8);
  tiff.writeUInt16BE(0x0112, 10);
  tiff.writeUInt16BE(3, 12);
  tiff.writeUInt32BE(1, 14);
  tiff.writeUInt16BE(orientation, 18);
  const app1 = Buffer.concat([Buffer.from("Exif\0\0", "latin1"), tiff]);
  const head = Buffer.from([0xff, 0xe1, (app1.length + 2) >> 8, (app1.length + 2) & 255]);
  return Buffer.concat([jpeg.subarray(0, 2), head, app1, jpeg.subarray(2)]);
}

module.exports.withOrientation = withOrientation;
