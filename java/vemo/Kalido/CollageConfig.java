package vemo.Kalido;

/**
 * The request of one collage, read by the engine field by field (the names are fixed).
 * pixelFormat: 0 RGB565, 1 ARGB8888, 2 YUV420P. layoutMode: 0 the grid (also for hosts whose
 * class has no such field), 1 the face-aware layout.
 */
public class CollageConfig {
    public int m_nImages;
    public int m_collageWidth;
    public int m_collageHeight;
    public int pixelFormat;
    public boolean m_bEnableBlending = true;
    public boolean m_bEnableFaceDetection;
    public boolean m_bRandomPlacementEnabled;
    public int layoutMode;

    public CollageConfig(int images, int width, int height, int pixelFormat) {
        this.m_nImages = images;
        this.m_collageWidth = width;
        this.m_collageHeight = height;
        this.pixelFormat = pixelFormat;
    }
}
