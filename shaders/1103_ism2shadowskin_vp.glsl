// Shadow casters, skinned.
mat4 Skin()
{
    return JointMatrix[int(vinBlendIndices.x)] * vinBlendWeight.x
         + JointMatrix[int(vinBlendIndices.y)] * vinBlendWeight.y
         + JointMatrix[int(vinBlendIndices.z)] * vinBlendWeight.z
         + JointMatrix[int(vinBlendIndices.w)] * vinBlendWeight.w;
}

void main()
{
    mat4 light = Model * LightViewProjection;
    vec4 skinned = vec4(vinPosition, 1.0) * Skin();
    voutDepth = light * vec4(skinned.xyz, 1.0);
    gl_Position = voutDepth;
    voutTexCoord = vec2(vinNormal.w, vinTangent.w);
}
