package vemo.Kalido;

/**
 * The placement records of one response: per shown photo its path, cell (x, y, width, height),
 * region of interest in decoded pixels (x, y, width, height), position and buffer key.
 */
public class ImageROIInfo {
    /** One record as the engine sends it. */
    public static final class Record {
        public final String path;
        public final int[] values;   // cell x, y, w, h, roi x, y, w, h, position, key

        Record(String path, int[] values) {
            this.path = path;
            this.values = values;
        }
    }

    private final Record[] records;
    private int filled;
    private int pixelFormat = -1;

    public ImageROIInfo(int count) {
        records = new Record[Math.max(count, 0)];
    }

    public void SetData(String path, int cellX, int cellY, int cellW, int cellH, int roiX, int roiY,
                        int roiW, int roiH, int position, int key) {
        if (filled < records.length) {
            records[filled++] = new Record(path,
                new int[] {cellX, cellY, cellW, cellH, roiX, roiY, roiW, roiH, position, key});
        }
    }

    /** 0 RGB565, 1 ARGB8888. */
    public void SetPixelFormat(int format) {
        pixelFormat = format;
    }

    /** Called by the engine on the filled object so that the service object receives it. */
    public void Add(AndroidApiCalls api, ImageROIInfo self) {
        api.receivePlacements(self);
    }

    public int count() {
        return filled;
    }

    public Record get(int i) {
        return records[i];
    }

    public int getPixelFormat() {
        return pixelFormat;
    }
}
